/*
 * Adds up per-phase clock time and processor time from TimelineStamp destructors in one
 * process-wide Totals object, and prints the totals to stderr when that object is destroyed at
 * program exit. TimelineFrame runs at each present. It counts frames, records the first and last
 * present times for the average interval, and marks where the listed frame starts and ends.
 * TimelineAdd ignores everything before the first present and adds each later phase to the totals.
 * It also keeps phases that start inside the listed frame as events, which are sorted by start and
 * printed after the totals. The shared counters are atomics, so the main thread and the worker can
 * add to them at the same time.
 */
#include "render/cpu_device/cpu_timeline.h"

#if defined(QUIB_DEVICE_TIMELINE)
#include <time.h>

#include <algorithm>
#include <cstdio>

namespace quib::cpu {
namespace {

constexpr int kPhases = int(TimelinePhase::kCount);
// Indexed by the TimelinePhase value, so the order of these names must follow the enum's order.
constexpr const char* kPhaseNames[kPhases] = {
    "main: capture draws",      "main: wake the worker",     "main: flush (all of it)",   "main: set up late draws",
    "main: wait for hold",      "main: sort into bands",     "main: split, own bands",
    "main: split, wait",        "worker: background",        "worker: split, own bands",
};

// The frame whose phases are listed one by one, counted from the first present.
constexpr int64_t kListedFrame = 10;
// Events past this many are still counted in event_count but not stored; printListedFrame clamps
// the count.
constexpr int kMaxEvents = 1024;

struct Event {
  TimelinePhase phase;
  int64_t start, end;
};

struct Totals {
  std::atomic<int64_t> phase[kPhases] = {};
  std::atomic<int64_t> thread_time[kPhases] = {};
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> first_frame{0}, last_frame{0};
  // Set when the listed frame starts and when the next one does (0 until then).
  std::atomic<int64_t> listed_start{0}, listed_end{0};
  std::atomic<int> event_count{0};
  Event events[kMaxEvents];
  ~Totals() {
    const int64_t frames_seen = frames.load();
    if (frames_seen < 2) return;
    // The totals start at the first present, so they span frames_seen - 1 intervals. For example,
    // 101 presents 1.6e9 ns apart from first to last give a divisor of 1e8 and 16.000 ms between
    // presents. Each phase total is divided the same way.
    const double per_frame = 1e6 * double(frames_seen - 1);
    std::fprintf(stderr, "device timeline: %lld frames, %.3f ms between presents\n",
                 static_cast<long long>(frames_seen), double(last_frame - first_frame) / per_frame);
    for (int i = 0; i < kPhases; ++i) {
      std::fprintf(stderr, "device timeline: %-26s %8.3f ms per frame, %8.3f ms on the processor\n",
                   kPhaseNames[i], double(phase[i].load()) / per_frame, double(thread_time[i].load()) / per_frame);
    }
    printListedFrame();
  }
  void printListedFrame() {
    const int64_t start = listed_start.load(), end = listed_end.load();
    // Nothing is listed unless the run reached the present after the listed frame, which is the
    // twelfth present.
    if (start == 0 || end == 0) return;
    const int count = std::min(event_count.load(), kMaxEvents);
    std::sort(events, events + count, [](const Event& a, const Event& b) { return a.start < b.start; });
    std::fprintf(stderr, "device timeline: frame %lld, %.3f ms from its present to the next:\n",
                 static_cast<long long>(kListedFrame), double(end - start) / 1e6);
    // Events are sorted by start, so the loop can stop at the first one that begins at or after
    // the next present.
    for (int i = 0; i < count && events[i].start < end; ++i) {
      std::fprintf(stderr, "device timeline:   %8.3f .. %8.3f ms  %s\n", double(events[i].start - start) / 1e6,
                   double(events[i].end - start) / 1e6, kPhaseNames[int(events[i].phase)]);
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

void TimelineAdd(TimelinePhase phase, int64_t start, int64_t nanoseconds, int64_t thread_nanoseconds) {
  Totals& totals = TheTotals();
  // Only frames after the first count, as the frame rate does.
  if (totals.frames.load(std::memory_order_relaxed) == 0) return;
  const int64_t listed_start = totals.listed_start.load();
  const int64_t listed_end = totals.listed_end.load();
  // Only phases starting in [listed_start, listed_end) are kept; a listed_end of 0 means the
  // listed frame is still open.
  if (listed_start != 0 && start >= listed_start && (listed_end == 0 || start < listed_end)) {
    const int slot = totals.event_count.fetch_add(1);
    if (slot < kMaxEvents) totals.events[slot] = Event{phase, start, start + nanoseconds};
  }
  totals.phase[int(phase)].fetch_add(nanoseconds, std::memory_order_relaxed);
  totals.thread_time[int(phase)].fetch_add(thread_nanoseconds, std::memory_order_relaxed);
}

void TimelineFrame() {
  Totals& totals = TheTotals();
  const int64_t now = TimelineNow();
  const int64_t frame = totals.frames.fetch_add(1);
  if (frame == 0) totals.first_frame = now;
  if (frame == kListedFrame) totals.listed_start = now;
  if (frame == kListedFrame + 1) totals.listed_end = now;
  totals.last_frame = now;
}

}  // namespace quib::cpu
#endif
