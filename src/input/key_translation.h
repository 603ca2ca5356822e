// The character a key types, from the keys that are down with it.
#pragma once

#include <array>
#include <cstdint>

namespace quib {

// 0x80 for every virtual key that is down.
using KeyBytes = std::array<std::uint8_t, 256>;

// The character (32-127) that the key types on the standard keyboard, or 0 when it types
// none. Shift (code 16 in key_bytes) selects the shifted character; Caps Lock has no effect
// (the table holds no lock states); with Ctrl down nothing printable is typed. The console
// key (the key left of 1) never types its own character.
char TranslateKey(int code, const KeyBytes& key_bytes);

}  // namespace quib
