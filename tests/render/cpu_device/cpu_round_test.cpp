// Vertex snapping and plane set-up round with RoundHalfAway instead of std::llround; a
// different rounding anywhere would move pixels, so it must agree with the library everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "render/cpu_device/cpu_round.h"

namespace quib::cpu::testing {
namespace {

TEST(CpuRound, AgreesWithTheLibraryOnEdgeCases) {
  const double cases[] = {0.0,
                          -0.0,
                          0.5,
                          -0.5,
                          1.5,
                          -1.5,
                          2.5,
                          -2.5,
                          std::nextafter(0.5, 0.0),
                          std::nextafter(-0.5, 0.0),
                          std::nextafter(0.5, 1.0),
                          0x1p52 - 0.5,
                          -(0x1p52 - 0.5),
                          0x1p52,
                          -0x1p52,
                          0x1p52 + 1,
                          0x1p60,
                          -0x1p60,
                          std::numeric_limits<double>::denorm_min(),
                          -std::numeric_limits<double>::denorm_min(),
                          255.49999999999997,
                          255.5,
                          -1e-300};
  for (double x : cases) EXPECT_EQ(RoundHalfAway(x), std::llround(x)) << x;
}

TEST(CpuRound, AgreesWithTheLibraryOnRandomValues) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    // Halves, near-halves and arbitrary values across the exponents the device meets.
    double x;
    switch (i % 3) {
      case 0: x = double(int64_t(rng() % (uint64_t(1) << 40)) - (int64_t(1) << 39)) + 0.5; break;
      case 1: x = std::nextafter(double(int64_t(rng() % 100000) - 50000) + 0.5, rng() % 2 ? 1e9 : -1e9); break;
      default: {
        uint64_t bits = rng();
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x) || std::fabs(x) >= 0x1p62) continue;
      }
    }
    ASSERT_EQ(RoundHalfAway(x), std::llround(x)) << x;
  }
}

}  // namespace
}  // namespace quib::cpu::testing
