// UTF-8 text turned into the 16-bit character codes text layout works on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quib {

// Decodes at most max_characters characters of text, stopping early at a zero byte.
// Malformed sequences (a stray continuation byte, a lead byte without all its continuation
// bytes, an overlong form, a surrogate) are skipped byte by byte, never read past the end of
// text. Characters above U+FFFF have no 16-bit code and are skipped whole.
std::u16string DecodeUtf8(std::string_view text, size_t max_characters);

// The first character of text, or 0 when text is empty or does not start with a well-formed
// character of at most 16 bits.
char16_t FirstUtf8Character(std::string_view text);

}  // namespace quib
