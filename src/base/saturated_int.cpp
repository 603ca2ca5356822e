/*
 * Checks NaN, then each int limit as a double, before casting, so 3e9 gives INT_MAX and -3e9 gives
 * INT_MIN.
 */
#include "base/saturated_int.h"

#include <climits>
#include <cmath>

namespace quib {

int SaturatedInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace quib
