// The process-wide font scaling factor of bitmap-font text (1 until a script sets it) and the
// text component's rule for renaming a font by it. A factor of 0.5, for example, draws text
// from fonts half the requested size, enlarged twice.
#pragma once

#include <string>
#include <string_view>

namespace quib {

float FontScalingFactor();
void SetFontScalingFactor(float factor);

// Only for a factor below 0.9 or above 1.1: the decimal digits that end the name (the size)
// are replaced by the size times the factor, truncated ("arial24" at 0.5 is "arial12", a name
// without digits gets "0"). A name of digits only, or empty, stays as it is.
std::string ScaleFontName(std::string_view name, float factor);

// The script functions' rule: the name up to its first decimal digit, then the number that
// starts there (the rest of the name is dropped) times the factor, rounded, clamped to 0..900.
// A name without digits stays as it is ("arial24xy" at 0.5 is "arial12").
std::string ScaleBitmapFontName(std::string_view name, float factor);

}  // namespace quib
