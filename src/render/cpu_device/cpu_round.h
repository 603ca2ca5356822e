// Rounding to the nearest integer, halves away from zero: the rounding of std::llround, done
// inline. Vertex snapping and plane set-up round several values per triangle, and the library
// call was a large part of a small triangle's set-up.
#pragma once

#include <cmath>
#include <cstdint>

namespace quib::cpu {

inline int64_t RoundHalfAway(double x) {
  // Below 2^52 the truncation is exact and so is the fraction it leaves; anything else (huge,
  // infinite, NaN) takes the library's answer.
  if (!(std::fabs(x) < 0x1p52)) return std::llround(x);
  int64_t i = int64_t(x);
  const double rest = x - double(i);
  if (rest >= 0.5) {
    ++i;
  } else if (rest <= -0.5) {
    --i;
  }
  return i;
}

}  // namespace quib::cpu
