// Emission and simulation: flow and burst timing, the burst window across the cycle's end, the
// lifetime checked before ageing, pool exhaustion, rates that must not hang, motion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "particle_test_support.h"
#include "particles/particle_random.h"

#include "support/case_name.h"
namespace quib::test {
namespace {

constexpr char kLongLife[] = "(particle_alpha [0 1] [10 1])";

// Live particle counts after each of count updates of dt.
std::vector<int> LiveCounts(ParticleEffect& effect, int count, float dt) {
  std::vector<int> counts;
  for (int i = 0; i < count; ++i) {
    UpdateParticleEffect(effect, dt);
    counts.push_back(effect.generators[0]->liveParticleCount());
  }
  return counts;
}

class ParticleEmissionTest : public ParticleTest {};

TEST_F(ParticleEmissionTest, FlowEmitsItsFirstParticleInTheFirstUpdateAndThenAtItsRate) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (flow 0 4) ") + kLongLife + ")");
  EXPECT_EQ(LiveCounts(*effect_, 8, 0.125f), (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST_F(ParticleEmissionTest, FlowOfTenPerSecondGivesTenInASecond) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (flow 0 10) ") + kLongLife + ")");
  Step(40, 0.025f);  // one second less a little rounding either way
  int live = Generator().liveParticleCount();
  EXPECT_GE(live, 10);
  EXPECT_LE(live, 11);
}

TEST_F(ParticleEmissionTest, NoParticleBeforeTimePasses) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (flow 0 10) ") + kLongLife + ")");
  Step(3, 0.0f);
  EXPECT_EQ(Generator().liveParticleCount(), 0);
  Step(1, 0.001f);
  EXPECT_EQ(Generator().liveParticleCount(), 1);
}

TEST_F(ParticleEmissionTest, BurstAtZeroEmitsOncePerCycleWhenTheCyclePositionPassesZero) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (burst [0 20]) ") + kLongLife + ")");
  std::vector<int> counts = LiveCounts(*effect_, 17, 0.125f);
  EXPECT_EQ(counts[0], 20);
  EXPECT_EQ(counts[7], 20);
  EXPECT_EQ(counts[8], 40);
  EXPECT_EQ(counts[15], 40);
  EXPECT_EQ(counts[16], 60);
}

TEST_F(ParticleEmissionTest, BurstWindowIsHalfOpenAndWrapsAtTheCycleEnd) {
  // A 1 s cycle (the velocity key) with bursts at 62 ms (5 particles) and 937 ms (3); steps of
  // 125 ms give the windows [0, 125), [125, 250) ... and [875, 1000 mod 1000 = 0), which
  // wraps and takes the key at 937.
  Load(std::string("(generator (texture spark) (particle_limit 100) (starting_velocity [1 0]) "
                   "(burst [0.0625 5] [0.9375 3]) ") + kLongLife + ")");
  EXPECT_EQ(LiveCounts(*effect_, 9, 0.125f), (std::vector<int>{5, 5, 5, 5, 5, 5, 5, 8, 13}));
}

TEST_F(ParticleEmissionTest, TheCycleIsTheLastKeyTime) {
  // Keys at 50 and 950 ms: the cycle is 0.95 s, so the window after one second, [875, 50),
  // wraps early and takes both keys.
  Load(std::string("(generator (texture spark) (particle_limit 100) (burst [0.05 5] [0.95 3]) ") +
       kLongLife + ")");
  std::vector<int> counts = LiveCounts(*effect_, 8, 0.125f);
  EXPECT_EQ(counts[6], 5);
  EXPECT_EQ(counts[7], 13);
}

TEST_F(ParticleEmissionTest, BurstKeyAtTheWindowEndWaitsForTheNextWindow) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (burst [0.25 1] [1 1]) ") +
       kLongLife + ")");
  // [0, 250) holds nothing; [250, 500) holds the key at 250.
  EXPECT_EQ(LiveCounts(*effect_, 2, 0.25f), (std::vector<int>{0, 1}));
}

TEST_F(ParticleEmissionTest, LifetimeIsCheckedBeforeAgeing) {
  // Lifetime 1 s (the alpha curve's last key); one particle from a burst in a cycle that does
  // not repeat.
  Load("(generator (texture spark) (particle_limit 10) (looped 0) (burst [0 1]) "
       "(particle_alpha [0 1] [1 0]))");
  std::vector<int> counts = LiveCounts(*effect_, 7, 0.25f);
  // Born in update 1 at age 0; ages 0.25 .. 1.25 in updates 2 .. 6; the check at age 1.25
  // removes it in the sixth update after its birth.
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
  EXPECT_FALSE(IsEmitting(*effect_));
  EXPECT_TRUE(HasNoLiveParticles(*effect_));
}

TEST_F(ParticleEmissionTest, NonLoopedGeneratorStopsAfterOneCycle) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (looped 0) (flow 0 4) ") +
       kLongLife + ")");
  Step(4, 0.25f);
  EXPECT_TRUE(IsEmitting(*effect_));
  Step(1, 0.25f);
  EXPECT_FALSE(IsEmitting(*effect_));
  int live = Generator().liveParticleCount();
  Step(4, 0.25f);
  EXPECT_EQ(Generator().liveParticleCount(), live);
  EXPECT_EQ(Generator().generator_time, 1.0);
}

TEST_F(ParticleEmissionTest, APoolOfTenShowsTenOfABurstOfTwenty) {
  Load(std::string("(generator (texture spark) (particle_limit 10) (burst [0 20]) ") + kLongLife + ")");
  Step(1, 0.1f);
  EXPECT_EQ(Generator().liveParticleCount(), 10);
}

TEST_F(ParticleEmissionTest, FreedSlotsAreReused) {
  // Lifetime 0.1 s: the first particles die and their slots take the next ones.
  Load("(generator (texture spark) (particle_limit 3) (flow 0 20) (particle_alpha [0 1] [0.1 1]))");
  Step(200, 0.05f);
  EXPECT_GT(Generator().liveParticleCount(), 0);
  EXPECT_LE(Generator().liveParticleCount(), 3);
}

struct RateCase {
  const char* name;
  float rate;
  int expected_live;
};

class FlowRate : public ParticleEmissionTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FlowRate, EndsEveryUpdateAndEmitsNoMoreThanTheFreeSlots) {
  Load(std::string("(generator (texture spark) (particle_limit 50) (flow 0 1) ") + kLongLife + ")");
  Generator().flow.keys[0].value[0] = GetParam().rate;
  Step(3, 0.5f);
  EXPECT_EQ(Generator().liveParticleCount(), GetParam().expected_live);
  // Emission resumes normally once the rate is an ordinary one again.
  Generator().flow.keys[0].value[0] = 2;
  int before = Generator().liveParticleCount();
  Step(2, 0.5f);
  EXPECT_GE(Generator().liveParticleCount(), std::min(before + 1, 50));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FlowRate,
    ::testing::Values(RateCase{"Zero", 0, 0}, RateCase{"Negative", -5, 0},
                      RateCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0},
                      RateCase{"Infinite", std::numeric_limits<float>::infinity(), 0},
                      RateCase{"Huge", 1e30f, 50}, RateCase{"Large", 1e7f, 50}),
    CaseName<RateCase>);

TEST_F(ParticleEmissionTest, LongRunsKeepEmitting) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (flow 0 4) ") + kLongLife + ")");
  // Four months of generator time: a float would no longer advance by a small step.
  Generator().generator_time = 1.0e7;
  Generator().next_emission = 1.0e7;
  Step(8, 0.125f);
  EXPECT_EQ(Generator().liveParticleCount(), 4);
}

TEST_F(ParticleEmissionTest, RestartClearsParticlesAndStartsTheCycleAgain) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (looped 0) (burst [0 5]) ") +
       kLongLife + ")");
  Step(10, 0.25f);
  EXPECT_FALSE(IsEmitting(*effect_));
  RestartParticleEffect(*effect_);
  EXPECT_TRUE(IsEmitting(*effect_));
  EXPECT_TRUE(HasNoLiveParticles(*effect_));
  EXPECT_EQ(Generator().liveParticleCount(), 0);
  Step(1, 0.25f);
  EXPECT_EQ(Generator().liveParticleCount(), 5);
}

TEST_F(ParticleEmissionTest, StoppedEffectLetsItsParticlesLiveOn) {
  Load(std::string("(generator (texture spark) (particle_limit 100) (flow 0 4) ") + kLongLife + ")");
  Step(2, 0.25f);
  SetEmitting(*effect_, false);
  int live = Generator().liveParticleCount();
  Step(4, 0.25f);
  EXPECT_EQ(Generator().liveParticleCount(), live);
  EXPECT_FALSE(HasNoLiveParticles(*effect_));
}

TEST_F(ParticleEmissionTest, DirectionZeroPointsUpAndGravityPullsDown) {
  Load(std::string("(generator (texture spark) (particle_limit 1) (burst [0 1]) "
                   "(starting_velocity 0 100) (starting_direction 0 90 90) (gravity 50) ") +
       kLongLife + ")");
  SetEmitterPosition(*effect_, 10, 20);
  Step(1, 0.5f);
  const Particle& p = Generator().particles[0];
  ASSERT_TRUE(p.alive);
  EXPECT_NEAR(p.vx, 100, 1e-3);  // direction 90 is to the right
  EXPECT_NEAR(p.vy, 0, 1e-3);
  EXPECT_FLOAT_EQ(p.x, 10);
  Step(1, 0.5f);
  EXPECT_NEAR(p.vy, 25, 1e-3);
  EXPECT_NEAR(p.x, 60, 1e-3);
  EXPECT_NEAR(p.y, 32.5f, 1e-3);
}

TEST_F(ParticleEmissionTest, PositiveRadialAccelerationPullsTowardsTheEmitter) {
  Load(std::string("(generator (texture spark) (particle_limit 1) (burst [0 1]) "
                   "(radial_acceleration 100) ") + kLongLife + ")");
  Step(1, 0.1f);
  Particle& p = Generator().particles[0];
  p.x = 50;  // the particle sits to the right of the emitter at (0, 0)
  p.y = 0;
  Step(1, 0.1f);
  EXPECT_NEAR(p.vx, -10, 1e-3);
  EXPECT_NEAR(p.vy, 0, 1e-3);
}

TEST_F(ParticleEmissionTest, RelativeDirectionFliesOutwardsThroughTheMaskPoint) {
  // A 3 x 1 mask with only its right pixel set, 10 units wide: one point at (5, 0).
  Picture mask(3, 1);
  mask.at(2, 0)[0] = 255;
  WritePng(*folder_ / "mask.png", mask, 4);
  Load(std::string("(generator (texture spark) (particle_limit 2) (burst [0 2]) "
                   "(shape_mask mask 10) (starting_velocity 0 100) ") + kLongLife + ")");
  Generator().relative_direction = true;
  SetEmitterPosition(*effect_, 100, 100);
  Step(1, 0.01f);
  const Particle& outward = Generator().particles[0];
  EXPECT_FLOAT_EQ(outward.x, 105);
  EXPECT_FLOAT_EQ(outward.y, 100);
  EXPECT_NEAR(outward.vx, 100, 1e-3);
  EXPECT_NEAR(outward.vy, 0, 1e-3);
  // Without relative direction the same particle starts upwards.
  Generator().relative_direction = false;
  RestartParticleEffect(*effect_);
  Step(1, 0.01f);
  EXPECT_NEAR(Generator().particles[0].vx, 0, 1e-3);
  EXPECT_NEAR(Generator().particles[0].vy, -100, 1e-3);
  // The generator angle turns the mask point: 90 degrees puts it below the emitter.
  SetEmitterAngle(*effect_, 90);
  RestartParticleEffect(*effect_);
  Step(1, 0.01f);
  EXPECT_NEAR(Generator().particles[0].x, 100, 1e-3);
  EXPECT_NEAR(Generator().particles[0].y, 105, 1e-3);
}

TEST_F(ParticleEmissionTest, TheSameSeedGivesTheSameParticles) {
  const std::string text = std::string("(generator (texture spark) (particle_limit 30) "
                                       "(flow 0 40) (starting_velocity 0 10 90) "
                                       "(starting_direction 0 -180 180) (gravity -5 5)) ") +
                           kLongLife;
  std::vector<float> runs[2];
  for (auto& run : runs) {
    SeedParticleRandom(77);
    Load(text);
    Step(20, 0.02f);
    for (const Particle& p : Generator().particles) {
      run.insert(run.end(), {p.x, p.y, p.vx, p.vy});
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
  float spread = 0;
  for (size_t i = 2; i < runs[0].size(); i += 4) spread += std::fabs(runs[0][i] - runs[0][2]);
  EXPECT_GT(spread, 0) << "the velocities are drawn from their ranges";
}

}  // namespace
}  // namespace quib::test
