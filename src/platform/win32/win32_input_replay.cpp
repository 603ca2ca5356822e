// Replayed input on Win32: each event is posted to the main window as the message the system
// would send, so it is handled by the same window procedure as the user's input.
#include <windows.h>

#include <algorithm>
#include <deque>

#include "platform/input_replay.h"
#include "platform/win32/win32_window_internal.h"
#include "platform/window.h"

namespace quib {
namespace {

struct ReplayState {
  std::deque<std::string> texts;  // replayed texts waiting in the queue, oldest first
  int cursor_x = 0;
  int cursor_y = 0;
  WPARAM buttons = 0;             // MK_ flags of the replayed buttons held
};

ReplayState& State() {
  static ReplayState state;
  return state;
}

// Client coordinates as a mouse message carries them (16 bits each, signed).
LPARAM PointParameter(int x, int y) {
  auto clamp16 = [](int v) { return static_cast<WORD>(static_cast<SHORT>(std::clamp(v, -32768, 32767))); };
  return MAKELPARAM(clamp16(x), clamp16(y));
}

bool Post(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = WindowHandle();
  return window && PostMessageW(window, message, wparam, lparam);
}

// The message parameter of a key: repeat count 1, scan code, extended flag for the right
// Ctrl and Alt, and the previous-state and transition bits of a release.
LPARAM KeyParameter(int key, bool down) {
  UINT scancode = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
  LPARAM lparam = 1 | (static_cast<LPARAM>(scancode & 0xFF) << 16);
  if (key == VK_RCONTROL || key == VK_RMENU) lparam |= 0x01000000;
  if (!down) lparam |= static_cast<LPARAM>(0xC0000000u);
  return lparam;
}

// The generic code a key message carries for the left and right keys of a pair.
WPARAM MessageKey(int key) {
  switch (key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return static_cast<WPARAM>(key);
  }
}

}  // namespace

bool PushReplayEvent(const ReplayEvent& event) {
  ReplayState& state = State();
  switch (event.kind) {
    case ReplayEventKind::kMove:
      state.cursor_x = event.x;
      state.cursor_y = event.y;
      return Post(WM_MOUSEMOVE, state.buttons, PointParameter(event.x, event.y));
    case ReplayEventKind::kButtonDown:
    case ReplayEventKind::kButtonUp: {
      bool down = event.kind == ReplayEventKind::kButtonDown;
      UINT message = 0;
      WPARAM flag = 0;
      switch (event.button) {
        case MouseButton::kLeft: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; flag = MK_LBUTTON; break;
        case MouseButton::kRight: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; flag = MK_RBUTTON; break;
        case MouseButton::kMiddle: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; flag = MK_MBUTTON; break;
      }
      state.buttons = down ? (state.buttons | flag) : (state.buttons & ~flag);
      return Post(message, state.buttons, PointParameter(state.cursor_x, state.cursor_y));
    }
    case ReplayEventKind::kWheelUp:
    case ReplayEventKind::kWheelDown: {
      short delta = event.kind == ReplayEventKind::kWheelUp ? WHEEL_DELTA : -WHEEL_DELTA;
      return Post(WM_MOUSEWHEEL, MAKEWPARAM(state.buttons, static_cast<WORD>(delta)),
                  PointParameter(state.cursor_x, state.cursor_y));
    }
    case ReplayEventKind::kKeyDown:
    case ReplayEventKind::kKeyUp: {
      if (event.key <= 0 || event.key >= kVirtualKeyCount || event.key == kKeyLeftButton ||
          event.key == kKeyRightButton || event.key == kKeyMiddleButton) {
        return false;
      }
      int key = event.key;
      // The generic modifier codes press the left key of the pair.
      if (key == kKeyShift) key = kKeyLeftShift;
      if (key == kKeyCtrl) key = kKeyLeftCtrl;
      if (key == kKeyAlt) key = kKeyLeftAlt;
      bool down = event.kind == ReplayEventKind::kKeyDown;
      bool system = key == kKeyLeftAlt || key == kKeyRightAlt || key == VK_F10;
      UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
      return Post(message, MessageKey(key), KeyParameter(key, down));
    }
    case ReplayEventKind::kText:
      if (!Post(kReplayTextMessage, 0, 0)) return false;
      state.texts.push_back(event.text);
      return true;
    case ReplayEventKind::kFocusLost:
      return Post(WM_KILLFOCUS, 0, 0);
    case ReplayEventKind::kFocusGained:
      return Post(WM_SETFOCUS, 0, 0);
    case ReplayEventKind::kClose:
      return Post(WM_CLOSE, 0, 0);
  }
  return false;
}

bool IsReplayTextEvent(std::uint32_t type) { return type == kReplayTextMessage; }

std::string TakeReplayedText() {
  ReplayState& state = State();
  if (state.texts.empty()) return std::string();
  std::string text = std::move(state.texts.front());
  state.texts.pop_front();
  return text;
}

}  // namespace quib
