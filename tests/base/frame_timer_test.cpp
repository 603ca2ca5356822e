#include "base/frame_timer.h"

#include <gtest/gtest.h>

#include "base/clock.h"

namespace quib {
namespace {

// Every test runs the timer on a virtual clock that moves only when told to.
class FrameTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    TimerStart(timer_, 1000.0, 0.5);
  }
  void TearDown() override { SetClock(nullptr); }

  double TickAfter(double milliseconds) {
    clock_.Advance(milliseconds);
    return TimerTick(timer_);
  }

  VirtualClock clock_;
  FrameTimer timer_;
};

TEST_F(FrameTimerTest, StepIsTheTimeSinceTheLastTick) {
  EXPECT_DOUBLE_EQ(TickAfter(20), 0.020);
  EXPECT_DOUBLE_EQ(TickAfter(35), 0.035);
  EXPECT_DOUBLE_EQ(timer_.now, 0.055);
}

TEST_F(FrameTimerTest, LongPauseIsClampedToTheMaximumStep) {
  TickAfter(16);
  EXPECT_DOUBLE_EQ(TickAfter(7000), 0.5);
  EXPECT_DOUBLE_EQ(timer_.now, 7.016);
}

TEST_F(FrameTimerTest, TwoTicksInTheSameMillisecondGiveAZeroStepThatIsNotSampled) {
  TickAfter(16);
  double sum_before = timer_.sample_sum;
  int index_before = timer_.sample_index;
  EXPECT_EQ(TickAfter(0), 0.0);
  EXPECT_EQ(timer_.sample_index, index_before);
  EXPECT_DOUBLE_EQ(timer_.sample_sum, sum_before);
}

TEST_F(FrameTimerTest, ResetDropsThePauseAndGivesAMillisecondStep) {
  TickAfter(16);
  clock_.Advance(3000);
  TimerReset(timer_);
  EXPECT_DOUBLE_EQ(timer_.step, 0.001);
  EXPECT_DOUBLE_EQ(timer_.now, 3.016);  // the time measured now, nothing taken off
  EXPECT_NEAR(TickAfter(20), 0.020, 1e-9);  // the pause is gone and nothing is added
  TimerReset(timer_);
  EXPECT_EQ(TickAfter(0), 0.0);  // a tick in the same instant measures nothing
  EXPECT_NEAR(TickAfter(10), 0.010, 1e-9);
}

TEST_F(FrameTimerTest, StepsOutsideTheSampleRangeAreIgnored) {
  for (double step : {0.0, -0.5, 2.0001}) {
    TimerAddSample(timer_, step);
    EXPECT_EQ(timer_.sample_index, 0) << step;
  }
  TimerAddSample(timer_, 2.0);
  EXPECT_EQ(timer_.sample_index, 1);
}

TEST_F(FrameTimerTest, RunningSumFollowsTheRingAndIsRecomputedOnWrap) {
  for (int i = 0; i < FrameTimer::kSampleCount - 1; ++i) TimerAddSample(timer_, 0.01);
  EXPECT_EQ(timer_.sample_index, FrameTimer::kSampleCount - 1);
  // Slot 0 still holds its initial 1/60; all others hold 0.01.
  EXPECT_NEAR(timer_.sample_sum, 399 * 0.01 + 1.0 / 60.0, 1e-9);

  TimerAddSample(timer_, 0.02);  // the 400th sample wraps to slot 0
  EXPECT_EQ(timer_.sample_index, 0);
  EXPECT_DOUBLE_EQ(timer_.samples[0], 0.02);
  double exact = 0;
  for (double sample : timer_.samples) exact += sample;
  EXPECT_DOUBLE_EQ(timer_.sample_sum, exact);
}

TEST_F(FrameTimerTest, AverageCoversAboutOneSecondAndAtLeastTenSamples) {
  struct Case {
    double step;
    double expected_fps;
  };
  // 60 steps of 1/60 s reach one second exactly; slow frames still average 10 samples.
  for (Case c : {Case{1.0 / 60.0, 60.0}, Case{0.25, 4.0}, Case{0.001, 1000.0}}) {
    FrameTimer timer;
    for (int i = 0; i < FrameTimer::kSampleCount; ++i) TimerAddSample(timer, c.step);
    EXPECT_NEAR(TimerAverageFps(timer), c.expected_fps, c.expected_fps * 1e-6) << c.step;
  }
}

TEST_F(FrameTimerTest, AverageOfAFullRingBelowOneSecondEnds) {
  // 400 samples of 1 ms add up to 0.4 s: the walk stops after the whole ring.
  for (int i = 0; i < FrameTimer::kSampleCount; ++i) TimerAddSample(timer_, 0.001);
  EXPECT_NEAR(TimerAverageFps(timer_), 1000.0, 1e-6);
}

TEST_F(FrameTimerTest, AverageWalksBackwardsAcrossTheStartOfTheRing) {
  // Newest samples sit at slots 1..3 and then wrap to the end of the ring.
  timer_.samples.fill(0.5);
  timer_.sample_index = 0;
  for (int i = 0; i < 3; ++i) TimerAddSample(timer_, 0.1);
  // Ten newest: 0.1 x 3 and 0.5 x 7 (slots 0, 399, 398, ...) = 3.8 s over 10 samples.
  EXPECT_NEAR(TimerAverageFps(timer_), 10 / 3.8, 1e-9);
}

TEST_F(FrameTimerTest, FpsPerSecondIsCopiedAtMostOncePerSecond) {
  EXPECT_EQ(timer_.fps, 0.0);
  TickAfter(10);
  EXPECT_GT(timer_.fps, 0.0);
  EXPECT_EQ(timer_.fps_per_second, 0.0);
  for (int i = 0; i < 100; ++i) TickAfter(10);  // now = 1.01 s
  EXPECT_NEAR(timer_.fps_per_second, 100.0, 1e-6);
  double copied_at = timer_.fps_sample_time;
  TickAfter(20);
  EXPECT_EQ(timer_.fps_sample_time, copied_at);
}

}  // namespace
}  // namespace quib
