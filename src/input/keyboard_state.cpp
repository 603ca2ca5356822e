/*
 * Advances each key's state once per update from the raw down flags, and collects the characters
 * typed in that update. A newly struck key types at once. A held key types again after the first
 * repeat delay, and then after every repeat delay. key_bytes mirrors which keys are down, so
 * TranslateKey can see Shift and Ctrl.
 */
#include "input/keyboard_state.h"

#include <algorithm>

namespace quib {
namespace {

void Type(KeyboardState& keyboard, char character) {
  unsigned char code = static_cast<unsigned char>(character);
  // Drops the 0 that TranslateKey returns for keys that type nothing, and drops anything past the
  // cap.
  if (keyboard.typed.size() < kMaxTypedCharacters && code >= 32 && code <= 127) {
    keyboard.typed.push_back(character);
  }
}

}  // namespace

void UpdateKeyboardState(KeyboardState& keyboard, RawInput& raw, double now_ms) {
  keyboard.typed.clear();
  // Codes are visited in rising order, so Shift (16) and Ctrl (17) get their key bytes before any
  // letter in the same update. Shift and A struck together therefore type 'A'.
  for (int code = 0; code < kVirtualKeyCount; ++code) {
    std::int32_t& state = keyboard.states[code];
    if (!raw.key_down[code]) {
      state = IsKeyDown(state) ? kKeyReleased : kKeyUp;
      keyboard.key_bytes[code] = 0;
    } else if (!IsKeyDown(state)) {
      state = kKeyStruck;
      keyboard.repeat_count[code] = 0;
      keyboard.last_event_time[code] = now_ms;
      keyboard.key_bytes[code] = 0x80;
      Type(keyboard, TranslateKey(code, keyboard.key_bytes));
    } else {
      // Example: a key struck at 1000 ms and still held at 1300 is kKeyHeld. At 1400 it gives the
      // first kKeyRepeat, and from 1430 it repeats again.
      double delay = keyboard.repeat_count[code] == 0 ? kFirstRepeatDelayMs : kRepeatDelayMs;
      if (now_ms - keyboard.last_event_time[code] < delay) {
        state = kKeyHeld;
      } else {
        state = kKeyRepeat;
        keyboard.repeat_count[code] =
            static_cast<std::uint8_t>(std::min(keyboard.repeat_count[code] + 1, 255));
        keyboard.last_event_time[code] = now_ms;
        Type(keyboard, TranslateKey(code, keyboard.key_bytes));
      }
    }
  }
  // Replayed text is typed after the key characters, under the same cap. It is cleared here so it
  // is typed only once.
  for (char character : raw.replayed_text) Type(keyboard, character);
  raw.replayed_text.clear();
}

void ClearKeyboardState(KeyboardState& keyboard) {
  // repeat_count and last_event_time are left as they are, because striking the key sets both
  // again.
  keyboard.states.fill(kKeyUp);
  keyboard.key_bytes.fill(0);
  keyboard.typed.clear();
}

}  // namespace quib
