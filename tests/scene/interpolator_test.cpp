#include "scene/interpolator.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "scene/interpolation_arg.h"

namespace quib {
namespace {

// A curve text played in equal steps: the value after each step, and whether it still plays
// after the last one.
struct CurveCase {
  const char* curve;
  float dt;
  std::vector<float> values;
  bool playing_at_end;
};

void PrintTo(const CurveCase& c, std::ostream* out) { *out << '"' << c.curve << '"'; }

class InterpolatorCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(InterpolatorCurve, PlaysTheKeys) {
  const CurveCase& c = GetParam();
  Interpolator interpolator(42);
  interpolator.setCurve(c.curve);
  for (size_t i = 0; i < c.values.size(); ++i) {
    interpolator.update(c.dt);
    EXPECT_NEAR(interpolator.value(), c.values[i], 1e-3) << "after step " << i + 1;
  }
  EXPECT_EQ(interpolator.isInterpolating(), c.playing_at_end);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, InterpolatorCurve,
    ::testing::Values(
        CurveCase{"0=0 1=100", 0.25f, {25, 50, 75, 100}, false},
        // The value holds until time passes the first key.
        CurveCase{"1=10 2=20", 0.5f, {10, 10, 15, 20}, false},
        CurveCase{"cosine 0=0 1=100", 0.5f, {50}, true},
        CurveCase{"cosine 0=0 1=100", 0.25f, {14.6447f}, true},
        CurveCase{"accelerate 0=0 1=100", 0.5f, {25}, true},
        CurveCase{"decelerate 0=0 1=100", 0.5f, {75}, true},
        // An easing word after a key eases only that key's segment.
        CurveCase{"0=0 cosine 1=100 2=0", 0.25f, {14.6447f, 50, 85.3553f, 100, 75, 50}, true},
        // Options after the first key are ignored.
        CurveCase{"0=0 1=100 loop", 0.5f, {50, 100, 100}, false},
        CurveCase{"0=0 1=100 ping", 0.5f, {50, 100, 100}, false},
        CurveCase{"ping 0=0 1=100", 0.5f, {50, 100, 50, 0}, false},
        // Looping keeps the overshoot.
        CurveCase{"loop 0=0 1=100", 0.4f, {40, 80, 20, 60, 0}, true},
        CurveCase{"ping loop 0=0 1=100", 0.5f, {50, 100, 50, 0, 50, 100, 50}, true},
        // Keys are sorted; keys of equal time keep their order and jump.
        CurveCase{"2=20 0=0 1=10", 0.5f, {5, 10, 15, 20}, false},
        CurveCase{"1=0 1=10", 0.5f, {0, 10}, false},
        CurveCase{"+1=10 +1=20", 0.5f, {10, 10, 15, 20}, false},
        // Repeated and leading spaces, unknown words, case-sensitive options.
        CurveCase{"  Loop  0=0   bogus 2=100  ", 1.0f, {50, 100, 100}, false},
        CurveCase{"loops 0=0 2=100", 1.0f, {50, 100}, false},
        // Trailing characters after a key's value are ignored; exponents are read.
        CurveCase{"0=0 1e0=1e2xyz", 0.5f, {50, 100}, false},
        CurveCase{"0=-10 1=+10", 0.5f, {0, 10}, false},
        // A ping curve plays on before its first key, following the first segment's line
        // backwards past it; so does a ping loop that turns there.
        CurveCase{"ping 1=10 2=20", 0.5f, {5, 10, 15, 20, 15, 10}, false},
        CurveCase{"ping cosine 1=0 3=100", 0.5f, {14.6447f}, true},
        CurveCase{"ping loop 0.5=0 1=100", 0.4f, {-20, 60, 100, 60, -20, 60}, true},
        // Keys of equal time reached before the first key jump instead of dividing by zero.
        CurveCase{"ping 1=0 1=10 2=20", 0.5f, {10, 10, 15, 20}, true},
        // A looping curve whose last key time is not positive plays once (fmod by 0 would
        // make the value NaN).
        CurveCase{"loop -1=5 0=10", 0.5f, {10, 10}, false},
        CurveCase{"loop 0=5 0=10", 0.5f, {10}, false}));

TEST(Interpolator, ParsesTheDocumentedExample) {
  Interpolator interpolator;
  interpolator.setCurve("ping loop 0=0 cosine +1.5=200 2=50");
  ASSERT_EQ(interpolator.keys().size(), 3u);
  EXPECT_TRUE(interpolator.pings());
  EXPECT_TRUE(interpolator.loops());
  EXPECT_FLOAT_EQ(interpolator.keys()[0].time, 0);
  EXPECT_EQ(interpolator.keys()[0].easing, Easing::kCosine);
  EXPECT_FLOAT_EQ(interpolator.keys()[1].time, 1.5f);
  EXPECT_FLOAT_EQ(interpolator.keys()[1].value, 200);
  EXPECT_EQ(interpolator.keys()[1].easing, Easing::kDefault);
  EXPECT_FLOAT_EQ(interpolator.keys()[2].time, 2);
  EXPECT_TRUE(interpolator.isInterpolating());
  EXPECT_FLOAT_EQ(interpolator.value(), 0);
}

TEST(Interpolator, FewerThanTwoKeysLeaveZeroAndNothingPlaying) {
  for (const char* curve : {"2=5", "", "loop ping", "nan=3 1=2", "inf=1 2=inf"}) {
    Interpolator interpolator(7);
    interpolator.setCurve(curve);
    EXPECT_FLOAT_EQ(interpolator.value(), 0) << curve;
    EXPECT_FALSE(interpolator.isInterpolating()) << curve;
    interpolator.update(1);
    EXPECT_FLOAT_EQ(interpolator.value(), 0) << curve;
  }
}

TEST(Interpolator, SetValueStopsACurve) {
  Interpolator interpolator;
  interpolator.setCurve("loop cosine 0=0 1=1");
  interpolator.update(0.5f);
  interpolator.setValue(3);
  EXPECT_FALSE(interpolator.isInterpolating());
  EXPECT_FALSE(interpolator.loops());
  EXPECT_EQ(interpolator.easing(), Easing::kLinear);
  interpolator.update(0.5f);
  EXPECT_FLOAT_EQ(interpolator.value(), 3);
}

TEST(Interpolator, ALoopFiresAtMostOneWrapPerStep) {
  Interpolator interpolator;
  interpolator.setCurve("loop 0=0 1=100");
  interpolator.update(3.25f);
  EXPECT_NEAR(interpolator.value(), 25, 1e-3);
  EXPECT_TRUE(interpolator.isInterpolating());
}

// Script arguments: numbers and numeric strings jump, other strings are curves, anything else
// changes nothing.
TEST(InterpolationArg, ReadsNumbersNumericStringsAndCurves) {
  lua_State* state = luaL_newstate();
  struct ArgCase {
    const char* chunk;
    bool changes;
    float value;
    bool playing;
  };
  const ArgCase cases[] = {
      {"return 7", true, 7, false},          {"return '7'", true, 7, false},
      {"return ' 2.5 '", true, 2.5f, false}, {"return '0x10'", true, 16, false},
      {"return '0=1 1=2'", true, 1, true},   {"return 'jump'", true, 0, false},
      {"return nil", false, 9, false},       {"return true", false, 9, false},
      {"return {}", false, 9, false},
  };
  for (const ArgCase& c : cases) {
    ASSERT_EQ(luaL_dostring(state, c.chunk), 0);
    Interpolator interpolator(9);
    EXPECT_EQ(ApplyInterpolationArg(state, -1, interpolator), c.changes) << c.chunk;
    EXPECT_FLOAT_EQ(interpolator.value(), c.value) << c.chunk;
    EXPECT_EQ(interpolator.isInterpolating(), c.playing) << c.chunk;
    lua_settop(state, 0);
  }
  lua_close(state);
}

}  // namespace
}  // namespace quib
