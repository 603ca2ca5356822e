// What the platform knows about the keyboard and the mouse right now: which keys and buttons
// are physically down, where the cursor is in the client area, and text typed by the input
// replay that the next keyboard update takes. The input state machine samples this once per
// update; the event pump and the tests write it.
#pragma once

#include <array>
#include <string>

namespace quib {

// Virtual-key codes the platform produces (the numbering of the key-name table).
constexpr int kVirtualKeyCount = 256;
constexpr int kKeyLeftButton = 1;
constexpr int kKeyRightButton = 2;
constexpr int kKeyMiddleButton = 4;
constexpr int kKeyShift = 16;
constexpr int kKeyCtrl = 17;
constexpr int kKeyAlt = 18;
constexpr int kKeyLeftShift = 160;
constexpr int kKeyRightShift = 161;
constexpr int kKeyLeftCtrl = 162;
constexpr int kKeyRightCtrl = 163;
constexpr int kKeyLeftAlt = 164;
constexpr int kKeyRightAlt = 165;

enum class MouseButton { kLeft, kRight, kMiddle };

struct RawInput {
  // Physically down, by virtual key; the mouse buttons are keys 1, 2 and 4.
  std::array<bool, kVirtualKeyCount> key_down{};
  // Cursor in client pixels; it starts at the top-left corner, inside the window.
  int cursor_x = 0;
  int cursor_y = 0;
  bool cursor_inside = true;
  // Characters the input replay typed since the last keyboard update; text reaches only the
  // window that has the keyboard focus.
  std::string replayed_text;
  bool keyboard_focus = true;
};

RawInput& TheRawInput();

// Sets one key; the left and right modifier keys also set their generic code (16, 17, 18).
void SetRawKey(int code, bool down);
int MouseButtonKey(MouseButton button);
// The window lost the keyboard: every key and button up (their key-up events may never
// come) and no replayed text until the focus is back.
void LoseRawKeyboardFocus();

}  // namespace quib
