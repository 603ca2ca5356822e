// Keyed curves: evaluation between, at and beyond the keys, replacement and the key limit;
// and the particle random numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "particles/particle.h"
#include "particles/particle_random.h"

#include "support/case_name.h"
namespace quib {
namespace {

ParticleCurve Curve(std::initializer_list<ParticleCurveKey> keys) {
  ParticleCurve curve;
  for (const ParticleCurveKey& key : keys) curve.setKey(key);
  return curve;
}

struct CurveCase {
  const char* name;
  int64_t t;
  float expected[3];
};

class CurveEvaluation : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveEvaluation, GivesTheKeyedValues) {
  // Keys at 0 ms (0, 10, 100) and 1000 ms (4, 20, 300), added out of order.
  ParticleCurve curve = Curve({{1000, {4, 20, 300}}, {0, {0, 10, 100}}});
  float out[3];
  curve.evaluate(GetParam().t, out);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], GetParam().expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CurveEvaluation,
    ::testing::Values(CurveCase{"BeforeTheFirst", -50, {0, 10, 100}},
                      CurveCase{"AtTheFirst", 0, {0, 10, 100}},
                      CurveCase{"AQuarterOfTheWay", 250, {1, 12.5f, 150}},
                      CurveCase{"Halfway", 500, {2, 15, 200}},
                      CurveCase{"AtTheLast", 1000, {4, 20, 300}},
                      CurveCase{"BeyondTheLast", 5000, {4, 20, 300}}),
    CaseName<CurveCase>);

TEST(ParticleCurve, WithoutKeysGivesZero) {
  ParticleCurve curve;
  float out[3] = {7, 7, 7};
  curve.evaluate(100, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
}

TEST(ParticleCurve, AKeyInsideTheCurveIsHitExactlyAndAKeyAtAnExistingTimeReplacesIt) {
  ParticleCurve curve = Curve({{0, {0}}, {300, {9}}, {1000, {10}}});
  EXPECT_FLOAT_EQ(curve.evaluate1(300), 9);
  EXPECT_FLOAT_EQ(curve.evaluate1(150), 4.5f);
  curve.setKey({300, {3}});
  EXPECT_EQ(curve.keys.size(), 3u);
  EXPECT_FLOAT_EQ(curve.evaluate1(300), 3);
}

TEST(ParticleCurve, KeysAtTheEndsOfTheTimeRangeInterpolate) {
  // A particle file may key a curve at any int time; the span between the keys is wider than
  // an int holds.
  ParticleCurve curve = Curve({{INT32_MIN, {0}}, {INT32_MAX, {10}}});
  EXPECT_FLOAT_EQ(curve.evaluate1(0), 5);
  EXPECT_FLOAT_EQ(curve.evaluate1(INT32_MIN), 0);
  EXPECT_FLOAT_EQ(curve.evaluate1(INT32_MAX), 10);
}

TEST(ParticleCurve, KeepsSixteenKeysAndIgnoresFurtherNewTimes) {
  ParticleCurve curve;
  for (int i = 0; i < kParticleCurveMaxKeys; ++i) {
    EXPECT_TRUE(curve.setKey({i * 10, {static_cast<float>(i)}}));
  }
  EXPECT_FALSE(curve.setKey({1000, {99}}));
  EXPECT_EQ(curve.keys.size(), static_cast<size_t>(kParticleCurveMaxKeys));
  EXPECT_FLOAT_EQ(curve.evaluate1(1000), 15);
  // A full curve still takes a replacement.
  EXPECT_TRUE(curve.setKey({0, {-1}}));
  EXPECT_FLOAT_EQ(curve.evaluate1(0), -1);
}

TEST(ParticleRandom, RepeatsItsSequenceForASeedAndMatchesTheReferenceSequence) {
  SeedParticleRandom(1);
  std::vector<int> first;
  for (int i = 0; i < 5; ++i) first.push_back(ParticleRandomInt());
  // The reference generator's first numbers after seeding with 1.
  EXPECT_EQ(first[0], 41);
  EXPECT_EQ(first[1], 18467);
  EXPECT_EQ(first[2], 6334);
  SeedParticleRandom(1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ParticleRandomInt(), first[static_cast<size_t>(i)]);
  SeedParticleRandom(2);
  EXPECT_NE(ParticleRandomInt(), first[0]);
}

TEST(ParticleRandom, StaysWithinItsRange) {
  SeedParticleRandom(12345);
  for (int i = 0; i < 10000; ++i) {
    float r = ParticleRandomUnit();
    ASSERT_GE(r, 0.0f);
    ASSERT_LE(r, 1.0f);
    float v = ParticleRandomRange(-3, 5);
    ASSERT_GE(v, -3.0f);
    ASSERT_LE(v, 5.0f);
  }
}

}  // namespace
}  // namespace quib
