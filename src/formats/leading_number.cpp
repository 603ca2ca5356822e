#include "formats/leading_number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace quib {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Drops leading blanks and one sign; tells whether the sign was '-'.
std::string_view SkipBlanksAndSign(std::string_view text, bool& negative) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  text.remove_prefix(start);
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

int ParseLeadingInt(std::string_view text) {
  bool negative = false;
  std::string_view digits = SkipBlanksAndSign(text, negative);
  if (digits.empty() || !IsDigit(digits[0])) return 0;
  // Parsing the sign with the digits keeps the full range down to the int minimum.
  const char* first = negative ? digits.data() - 1 : digits.data();
  int value = 0;
  std::from_chars_result result = std::from_chars(first, digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  }
  return value;
}

float ParseLeadingFloat(std::string_view text) {
  bool negative = false;
  std::string_view number = SkipBlanksAndSign(text, negative);
  // from_chars takes a '-' of its own; a second sign is not a number.
  if (number.empty() || number[0] == '-' || number[0] == '+') return 0.0f;
  float value = 0.0f;
  std::from_chars_result result =
      std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc()) return 0.0f;
  return negative ? -value : value;
}

}  // namespace quib
