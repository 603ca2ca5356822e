// File scrambling: a scrambled file begins with the marker bytes 0x00 0x0F, and every content
// byte i is combined with byte (i mod 48) of the build's scramble key by exclusive or.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "storage/file_buffer.h"

namespace quib {

inline constexpr uint8_t kScrambleMarker0 = 0x00;
inline constexpr uint8_t kScrambleMarker1 = 0x0F;

// True when data begins with the marker (and so would be descrambled on load).
bool IsScrambled(const uint8_t* data, size_t size);

// The scrambled form of data: size + 2 bytes. The key defaults to the build's key.
FileBuffer Scramble(const uint8_t* data, size_t size, std::string_view key = {});

// The content of a scrambled file (size - 2 bytes), or nothing when data does not begin
// with the marker.
std::optional<FileBuffer> Descramble(const uint8_t* data, size_t size, std::string_view key = {});

}  // namespace quib
