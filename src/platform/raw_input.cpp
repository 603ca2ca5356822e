/*
 * Holds the one process-wide raw input state and keeps each generic modifier code in step with its
 * left and right keys.
 */
#include "platform/raw_input.h"

namespace quib {

RawInput& TheRawInput() {
  static RawInput raw;
  return raw;
}

void SetRawKey(int code, bool down) {
  // Codes outside 1 to 255 are ignored, so 0 from an unknown key changes nothing.
  if (code <= 0 || code >= kVirtualKeyCount) return;
  std::array<bool, kVirtualKeyCount>& keys = TheRawInput().key_down;
  keys[code] = down;
  struct Pair {
    int generic, left, right;
  };
  for (const Pair& pair : {Pair{kKeyShift, kKeyLeftShift, kKeyRightShift},
                           Pair{kKeyCtrl, kKeyLeftCtrl, kKeyRightCtrl},
                           Pair{kKeyAlt, kKeyLeftAlt, kKeyRightAlt}}) {
    if (code == pair.left || code == pair.right) {
      // The generic key is down if either side is: releasing left Shift while right Shift is held
      // leaves 16 down.
      keys[pair.generic] = keys[pair.left] || keys[pair.right];
    }
  }
}

int MouseButtonKey(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return kKeyLeftButton;
    case MouseButton::kRight:
      return kKeyRightButton;
    case MouseButton::kMiddle:
      return kKeyMiddleButton;
  }
  return kKeyLeftButton;
}

void LoseRawKeyboardFocus() {
  RawInput& raw = TheRawInput();
  raw.key_down.fill(false);
  raw.replayed_text.clear();
  raw.keyboard_focus = false;
}

}  // namespace quib
