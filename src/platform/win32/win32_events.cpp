// The Win32 message loop: PeekMessage drains the thread's queue, the window procedure hands
// each message here, keys and buttons go to the raw input table, and the rest become
// platform events for the frame loop.
#include <windows.h>
#include <windowsx.h>

#include "platform/events.h"
#include "platform/input_replay.h"
#include "platform/raw_input.h"
#include "platform/termination_signal.h"
#include "platform/win32/win32_window_internal.h"
#include "platform/window.h"

namespace quib {
namespace {

const std::function<void(const PlatformEvent&)>* g_handler = nullptr;
int g_wheel_remainder = 0;
bool g_tracking_leave = false;

void Emit(PlatformEventType type, int x = 0, int y = 0) {
  if (g_handler) (*g_handler)({type, x, y});
}

// The left or right key of a pair from the generic code the message carries.
int KeyOfMessage(WPARAM wparam, LPARAM lparam) {
  int key = static_cast<int>(wparam) & 0xFF;
  bool extended = (lparam & 0x01000000) != 0;
  switch (key) {
    case VK_SHIFT: {
      UINT scancode = (static_cast<UINT>(lparam) >> 16) & 0xFF;
      return MapVirtualKeyW(scancode, MAPVK_VSC_TO_VK_EX) == VK_RSHIFT ? kKeyRightShift : kKeyLeftShift;
    }
    case VK_CONTROL:
      return extended ? kKeyRightCtrl : kKeyLeftCtrl;
    case VK_MENU:
      return extended ? kKeyRightAlt : kKeyLeftAlt;
    default:
      return key;
  }
}

void MoveCursor(HWND window, int x, int y) {
  RawInput& raw = TheRawInput();
  raw.cursor_x = x;
  raw.cursor_y = y;
  int width = 0, height = 0;
  WindowClientSize(width, height);
  // The client rectangle with its edges.
  raw.cursor_inside = x >= 0 && y >= 0 && x <= width && y <= height;
  if (raw.cursor_inside && !g_tracking_leave && !IsHeadless()) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
    g_tracking_leave = TrackMouseEvent(&track) != FALSE;
  }
  Emit(PlatformEventType::kMouseMoved, x, y);
}

void Button(HWND window, int key, bool down) {
  SetRawKey(key, down);
  // Holding a button keeps the mouse with the window, so its release is seen.
  if (down && !IsHeadless()) {
    SetCapture(window);
  } else if (!down && GetCapture() == window) {
    ReleaseCapture();
  }
}

}  // namespace

void DispatchWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      Emit(PlatformEventType::kCloseButton);
      break;
    case WM_SETFOCUS:
      TheRawInput().keyboard_focus = true;
      Emit(PlatformEventType::kFocusGained);
      break;
    case WM_KILLFOCUS:
      // Keys released while another window has the keyboard send no message here.
      LoseRawKeyboardFocus();
      Emit(PlatformEventType::kFocusLost);
      break;
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) {
        Emit(PlatformEventType::kMinimized);
      } else if (wparam == SIZE_RESTORED) {
        Emit(PlatformEventType::kRestored);
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetRawKey(KeyOfMessage(wparam, lparam), message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      Button(window, kKeyLeftButton, message == WM_LBUTTONDOWN);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      Button(window, kKeyRightButton, message == WM_RBUTTONDOWN);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      Button(window, kKeyMiddleButton, message == WM_MBUTTONDOWN);
      break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
      Button(window, GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 5 : 6, message == WM_XBUTTONDOWN);
      break;
    case WM_MOUSEMOVE:
      MoveCursor(window, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      break;
    case WM_MOUSELEAVE:
      g_tracking_leave = false;
      TheRawInput().cursor_inside = false;
      break;
    case WM_MOUSEWHEEL: {
      // Only whole notches count; a fine-grained wheel adds up to one.
      g_wheel_remainder += GET_WHEEL_DELTA_WPARAM(wparam);
      while (g_wheel_remainder >= WHEEL_DELTA) {
        g_wheel_remainder -= WHEEL_DELTA;
        Emit(PlatformEventType::kWheelUp);
      }
      while (g_wheel_remainder <= -WHEEL_DELTA) {
        g_wheel_remainder += WHEEL_DELTA;
        Emit(PlatformEventType::kWheelDown);
      }
      break;
    }
    case kReplayTextMessage: {
      std::string text = TakeReplayedText();
      if (TheRawInput().keyboard_focus) TheRawInput().replayed_text += text;
      break;
    }
    default:
      break;
  }
}

void PumpEvents(const std::function<void(const PlatformEvent&)>& handler) {
  if (TerminationRequested()) handler({PlatformEventType::kQuit});
  if (!VideoStarted()) return;
  const std::function<void(const PlatformEvent&)>* outer = g_handler;
  g_handler = &handler;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      handler({PlatformEventType::kQuit});
      continue;
    }
    if (message.hwnd == nullptr && message.message == kReplayTextMessage) {
      DispatchWindowMessage(nullptr, message.message, message.wParam, message.lParam);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  g_handler = outer;
}

}  // namespace quib
