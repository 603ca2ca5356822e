// The frame timer: seconds since start, the clamped frame step and the frame-rate averages.
#pragma once

#include <array>
#include <cstdint>

namespace quib {

class Clock;

struct FrameTimer {
  static constexpr int kSampleCount = 400;

  double ticks_per_second = 1000.0;
  double start_ticks = 0.0;
  double step = 0.0;
  double now = 0.0;
  double max_step = 0.1;
  int32_t sample_index = 0;
  std::array<double, kSampleCount> samples;
  double sample_sum = kSampleCount / 60.0;
  double fps = 0.0;
  double fps_per_second = 0.0;
  double fps_sample_time = 0.0;

  FrameTimer() { samples.fill(1.0 / 60.0); }
};

// The process-wide timer.
FrameTimer& TheFrameTimer();

// Sets the units, the step limit and the start time (now, on the engine clock).
void TimerStart(FrameTimer& timer, double ticks_per_second, double max_step);
// Seconds since start, measured now.
double TimerSecondsSinceStart(const FrameTimer& timer);
// The raw clock in seconds.
double TimerSystemSeconds(const FrameTimer& timer);
// Advances the timer and returns the new step.
double TimerTick(FrameTimer& timer);
// The step a reset leaves behind, in seconds.
inline constexpr double kTimerResetStep = 0.001;
// After a long pause: now becomes the time measured now, so the next tick does not contain
// the pause, and step becomes kTimerResetStep. A tick in the same instant measures 0.
void TimerReset(FrameTimer& timer);

// Adds one accepted time step to the ring of samples (steps <= 0 or > 2 s are ignored).
void TimerAddSample(FrameTimer& timer, double step);
// Frames per second over about the last second of samples.
double TimerAverageFps(const FrameTimer& timer);

}  // namespace quib
