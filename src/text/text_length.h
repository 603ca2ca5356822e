// Lengths of TrueType font descriptors: a number with a unit, "12px", "0.5em", "3dp" or "7".
#pragma once

#include <string_view>

namespace quib {

enum class LengthUnit : int { kPx = 0, kDp = 1, kEm = 2 };

struct TextLength {
  float value = 0.0f;
  LengthUnit unit = LengthUnit::kPx;
};

// Trailing blanks are stripped; when at least three characters remain and the last two are
// "em", "px" or "dp", they name the unit, otherwise the unit is px. A value that is not a
// finite number is refused with a warning and reads 0.
TextLength ParseTextLength(std::string_view text);

// The length in pixels: em is font_size x 100 / 72, dp is dp_factor (back-buffer height over
// design height).
float LengthPixels(const TextLength& length, float font_size, float dp_factor);

}  // namespace quib
