// The per-key state table and its state machine, sampled from the raw key table once per
// update.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "input/key_translation.h"
#include "platform/raw_input.h"

namespace quib {

// Values of the key state table; "down" means kKeyStruck or more.
enum KeyState : std::int32_t {
  kKeyUp = 0,
  kKeyReleased = 1,  // down in the previous update, up now (lasts one update)
  kKeyStruck = 2,    // went down in this update
  kKeyRepeat = 4,    // held, and an auto-repeat fell due in this update
  kKeyHeld = 8,      // held, no repeat due
};

constexpr double kFirstRepeatDelayMs = 400.0;
constexpr double kRepeatDelayMs = 30.0;
constexpr std::size_t kMaxTypedCharacters = 40;

struct KeyboardState {
  std::array<std::int32_t, kVirtualKeyCount> states{};
  std::array<std::uint8_t, kVirtualKeyCount> repeat_count{};
  std::array<double, kVirtualKeyCount> last_event_time{};  // milliseconds
  KeyBytes key_bytes{};
  std::string typed;  // the characters typed in this update, at most kMaxTypedCharacters
};

// One update at now_ms: every key's new state from whether it is physically down, the
// characters of the keys struck or repeated, then the replayed text (taken from raw).
void UpdateKeyboardState(KeyboardState& keyboard, RawInput& raw, double now_ms);

// Every key up, no key bytes, no typed characters.
void ClearKeyboardState(KeyboardState& keyboard);

inline bool IsKeyDown(std::int32_t state) { return state >= kKeyStruck; }

}  // namespace quib
