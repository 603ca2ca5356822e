// Whole numbers that arrive as doubles (script arguments, settings fields): converted to int
// without undefined behaviour. A double beyond the int range is clamped to the nearest limit
// and NaN reads as 0, so a hostile value can never wrap into a small or negative count.
#pragma once

namespace quib {

// The value truncated toward zero, saturated to the int range.
int SaturatedInt(double value);

}  // namespace quib
