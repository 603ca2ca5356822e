/*
 * Reads a length written as a number with an optional two-letter unit and converts it to pixels
 * for a given font size and dp factor.
 */
#include "text/text_length.h"

#include <cmath>
#include <string>

#include "diag/log.h"
#include "formats/leading_number.h"

namespace quib {

TextLength ParseTextLength(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  TextLength length;
  // With fewer than three characters no unit is split off, so "em" alone is read as a number in
  // px.
  if (text.size() >= 3) {
    const std::string_view suffix = text.substr(text.size() - 2);
    if (suffix == "em" || suffix == "px" || suffix == "dp") {
      length.unit = suffix == "em" ? LengthUnit::kEm
                    : suffix == "dp" ? LengthUnit::kDp
                                     : LengthUnit::kPx;
      text.remove_suffix(2);
    }
  }
  const float value = ParseLeadingFloat(text);
  if (!std::isfinite(value)) {
    QUIB_WARNING("TrueText: length \"%s\" is not a finite number; 0 is used",
                 std::string(text).c_str());
    // The default is returned, so the unit read above is dropped as well: the result is 0 px.
    return {};
  }
  length.value = value;
  return length;
}

float LengthPixels(const TextLength& length, float font_size, float dp_factor) {
  switch (length.unit) {
    case LengthUnit::kEm:
      // Example: 0.5em at font size 12 is 0.5 x 12 x 100 / 72, about 8.33 px.
      return length.value * font_size * 100.0f / 72.0f;
    case LengthUnit::kDp:
      return length.value * dp_factor;
    case LengthUnit::kPx:
      break;
  }
  return length.value;
}

}  // namespace quib
