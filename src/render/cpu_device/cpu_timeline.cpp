#include "render/cpu_device/cpu_timeline.h"

#if defined(QUIB_DEVICE_TIMELINE)
#include <time.h>

#include <cstdio>

namespace quib::cpu {
namespace {

constexpr int kPhases = int(TimelinePhase::kCount);
constexpr const char* kPhaseNames[kPhases] = {
    "main: capture draws",      "main: wake the worker",     "main: flush (all of it)",   "main: set up late draws",
    "main: wait for hold",      "main: sort into bands",     "main: split, own bands",
    "main: split, wait",        "worker: background",        "worker: split, own bands",
};

struct Totals {
  std::atomic<int64_t> phase[kPhases] = {};
  std::atomic<int64_t> thread_time[kPhases] = {};
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> first_frame{0}, last_frame{0};
  ~Totals() {
    const int64_t frames_seen = frames.load();
    if (frames_seen < 2) return;
    const double per_frame = 1e6 * double(frames_seen - 1);
    std::fprintf(stderr, "device timeline: %lld frames, %.3f ms between presents\n",
                 static_cast<long long>(frames_seen), double(last_frame - first_frame) / per_frame);
    for (int i = 0; i < kPhases; ++i) {
      std::fprintf(stderr, "device timeline: %-26s %8.3f ms per frame, %8.3f ms on the processor\n",
                   kPhaseNames[i], double(phase[i].load()) / per_frame, double(thread_time[i].load()) / per_frame);
    }
  }
};

Totals& TheTotals() {
  static Totals totals;
  return totals;
}

}  // namespace

int64_t TimelineNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t TimelineThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void TimelineAdd(TimelinePhase phase, int64_t nanoseconds, int64_t thread_nanoseconds) {
  Totals& totals = TheTotals();
  // Only frames after the first count, as the frame rate does.
  if (totals.frames.load(std::memory_order_relaxed) == 0) return;
  totals.phase[int(phase)].fetch_add(nanoseconds, std::memory_order_relaxed);
  totals.thread_time[int(phase)].fetch_add(thread_nanoseconds, std::memory_order_relaxed);
}

void TimelineFrame() {
  Totals& totals = TheTotals();
  const int64_t now = TimelineNow();
  if (totals.frames.fetch_add(1) == 0) totals.first_frame = now;
  totals.last_frame = now;
}

}  // namespace quib::cpu
#endif
