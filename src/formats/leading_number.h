// Reading the number at the start of a text, the way data files and settings expect:
// independent of the process locale (the decimal separator is always '.').
#pragma once

#include <string_view>

namespace quib {

// The leading decimal integer of text: optional blanks, an optional '+' or '-', then digits.
// Text that does not start that way reads as 0. A value beyond the int range is clamped to
// the nearest limit.
int ParseLeadingInt(std::string_view text);

// The leading decimal number of text: optional blanks, an optional '+' or '-', then a
// decimal number with an optional fraction and exponent ("inf" and "nan" are accepted too).
// Text that does not start that way reads as 0, and so does a number a float cannot hold
// (too large or too small).
float ParseLeadingFloat(std::string_view text);

}  // namespace quib
