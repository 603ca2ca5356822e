// The one top-level window of the engine and the video subsystem behind it.
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
struct HWND__;
#else
struct SDL_Window;
#endif

namespace quib {

struct WindowSettings {
  std::string title;
  int client_width = 1024;
  int client_height = 768;
  bool full_screen = false;
  bool opengl = false;  // the window gets an OpenGL context
};

// Headless: no visible window (the offscreen video driver) and message boxes never block.
// Set before the video subsystem starts.
void SetHeadless(bool headless);
bool IsHeadless();

// Starts the video subsystem on first use. On failure error_text says why.
bool StartVideo(std::string& error_text);
void StopVideo();
bool VideoStarted();

// Opens the window (and its OpenGL context when asked). On failure error_text says why.
bool OpenWindow(const WindowSettings& settings, std::string& error_text);
void CloseWindow();
bool WindowExists();
#ifdef _WIN32
HWND__* WindowHandle();
#else
SDL_Window* WindowHandle();
#endif
// Minimizes the window (nothing without one).
void MinimizeWindow();
// The client size actually obtained, in pixels.
void WindowClientSize(int& width, int& height);
// The screen's size, for full screen.
bool ScreenSize(int& width, int& height);

// The cursor over the window: the system arrow, or a blank 4 x 4 cursor with its hot spot at
// (2, 2). Both are made once and kept until the video subsystem stops. Applies to the
// current window and to every window opened later.
void SetBlankCursor(bool blank);
// The window's icon from RGBA pixels (4 bytes per pixel, rows top down, no padding). False
// without a window or when the pixels are refused.
bool SetWindowIcon(const std::uint8_t* rgba, int width, int height);

}  // namespace quib
