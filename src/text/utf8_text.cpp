/*
 * Turns UTF-8 bytes into 16-bit character codes. DecodeAt reads one sequence at a given offset and
 * returns its code point, or -1, with the bytes it took. DecodeUtf8 steps through the text with it
 * and keeps the codes that fit in 16 bits. FirstUtf8Character reads only the first sequence with
 * the same rules.
 */
#include "text/utf8_text.h"

#include <cstdint>

namespace quib {
namespace {

// One decoded sequence: the code point (or -1 when malformed) and the bytes it takes (a
// malformed sequence takes one byte, so decoding goes on at the next).
struct Decoded {
  int32_t code = -1;
  size_t length = 1;
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

Decoded DecodeAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // Bytes below 0x80 are their own code point and take one byte.
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  int32_t code = 0;
  int32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
    minimum = 0x10000;
  } else {
    return {};
  }
  // A sequence cut short by the end of text is malformed and takes one byte, so no byte past the
  // end is read.
  if (length > text.size() - at) return {};
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return {};
    code = (code << 6) | (byte & 0x3F);
  }
  // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it is skipped.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

}  // namespace

std::u16string DecodeUtf8(std::string_view text, size_t max_characters) {
  std::u16string out;
  size_t at = 0;
  while (at < text.size() && out.size() < max_characters && text[at] != '\0') {
    const Decoded decoded = DecodeAt(text, at);
    at += decoded.length;
    // A code above U+FFFF was still stepped over by its full length, so it is dropped whole; a
    // malformed sequence drops only its lead byte.
    if (decoded.code >= 0 && decoded.code <= 0xFFFF)
      out.push_back(static_cast<char16_t>(decoded.code));
  }
  return out;
}

char16_t FirstUtf8Character(std::string_view text) {
  if (text.empty()) return 0;
  const Decoded decoded = DecodeAt(text, 0);
  // A leading zero byte also gives 0, so 0 covers empty, malformed, NUL and 4-byte input alike.
  return decoded.code > 0 && decoded.code <= 0xFFFF ? static_cast<char16_t>(decoded.code) : 0;
}

}  // namespace quib
