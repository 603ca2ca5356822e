// Shared inside the Win32 layer: the main window's state, and the private messages that carry
// replayed input through the window's own message queue.
#pragma once

#include <windows.h>

#include <string>

namespace quib {

// Replayed text waits in the Win32 replay queue; this message tells the procedure to take it.
constexpr UINT kReplayTextMessage = WM_APP + 1;

struct Win32WindowState {
  bool headless = false;
  bool video_started = false;
  HWND window = nullptr;
  bool opengl = false;
  HCURSOR arrow_cursor = nullptr;
  HCURSOR blank_cursor = nullptr;
  bool blank = false;
  HICON icon = nullptr;
};

Win32WindowState& TheWin32Window();

// The window procedure's messages, handed to the pump that is running (if any).
void DispatchWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace quib
