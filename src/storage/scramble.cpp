/*
 * Adds or strips the two-byte marker and combines the content with the key repeated over its
 * length by exclusive or, so Scramble and Descramble with the same key undo each other.
 */
#include "storage/scramble.h"

#include "quib/build_settings.h"

namespace quib {
namespace {

// An empty key selects the build's key, which is why callers pass {} for the default.
std::string_view KeyOrDefault(std::string_view key) {
  return key.empty() ? std::string_view(build_settings::kScrambleKey) : key;
}

}  // namespace

bool IsScrambled(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == kScrambleMarker0 && data[1] == kScrambleMarker1;
}

FileBuffer Scramble(const uint8_t* data, size_t size, std::string_view key) {
  key = KeyOrDefault(key);
  FileBuffer out = FileBuffer::Allocate(size + 2);
  out.data[0] = kScrambleMarker0;
  out.data[1] = kScrambleMarker1;
  for (size_t i = 0; i < size; ++i) {
    // Content byte i uses key byte i mod the key's length; the marker bytes are never combined.
    out.data[2 + i] = data[i] ^ static_cast<uint8_t>(key[i % key.size()]);
  }
  return out;
}

std::optional<FileBuffer> Descramble(const uint8_t* data, size_t size, std::string_view key) {
  if (!IsScrambled(data, size)) return std::nullopt;
  key = KeyOrDefault(key);
  FileBuffer out = FileBuffer::Allocate(size - 2);
  // i + 2 < size walks the size - 2 content bytes without subtracting from size.
  for (size_t i = 0; i + 2 < size; ++i) {
    out.data[i] = data[2 + i] ^ static_cast<uint8_t>(key[i % key.size()]);
  }
  return out;
}

}  // namespace quib
