#include "base/frame_timer.h"

#include "base/clock.h"

namespace quib {

FrameTimer& TheFrameTimer() {
  static FrameTimer timer;
  return timer;
}

void TimerStart(FrameTimer& timer, double ticks_per_second, double max_step) {
  timer.ticks_per_second = ticks_per_second;
  timer.max_step = max_step;
  timer.start_ticks = TheClock().NowMilliseconds() * ticks_per_second / 1000.0;
}

double TimerSystemSeconds(const FrameTimer& timer) {
  (void)timer;
  return TheClock().NowMilliseconds() / 1000.0;
}

double TimerSecondsSinceStart(const FrameTimer& timer) {
  double ticks = TheClock().NowMilliseconds() * timer.ticks_per_second / 1000.0;
  return (ticks - timer.start_ticks) / timer.ticks_per_second;
}

double TimerTick(FrameTimer& timer) {
  double t = TimerSecondsSinceStart(timer);
  timer.step = t - timer.now;
  timer.now = t;
  if (timer.step > timer.max_step) timer.step = timer.max_step;
  TimerAddSample(timer, timer.step);
  timer.fps = TimerAverageFps(timer);
  if (timer.now - timer.fps_sample_time > 1.0) {
    timer.fps_per_second = timer.fps;
    timer.fps_sample_time = timer.now;
  }
  return timer.step;
}

void TimerReset(FrameTimer& timer) {
  timer.now = TimerSecondsSinceStart(timer);
  timer.step = kTimerResetStep;
}

void TimerAddSample(FrameTimer& timer, double step) {
  if (step <= 0.0 || step > 2.0) return;
  ++timer.sample_index;
  if (timer.sample_index < FrameTimer::kSampleCount) {
    timer.sample_sum += step - timer.samples[timer.sample_index];
    timer.samples[timer.sample_index] = step;
    return;
  }
  // Once per ring the sum is recomputed, which drops the rounding error it gathered.
  timer.sample_index = 0;
  timer.samples[0] = step;
  timer.sample_sum = 0.0;
  for (double sample : timer.samples) timer.sample_sum += sample;
}

double TimerAverageFps(const FrameTimer& timer) {
  // The 10 newest samples always count; older ones are added while the sum stays below one
  // second. The walk stops after the whole ring, so tiny samples cannot make it endless.
  constexpr int kMinimumSamples = 10;
  double sum = 0.0;
  int count = 0;
  int index = timer.sample_index;
  while (count < FrameTimer::kSampleCount && (count < kMinimumSamples || sum < 1.0)) {
    sum += timer.samples[index];
    ++count;
    index = index == 0 ? FrameTimer::kSampleCount - 1 : index - 1;
  }
  return sum > 0.0 ? count / sum : 0.0;
}

}  // namespace quib
