// Where each thread of the software device spends a frame, for measurement builds only
// (configure with -DQUIB_DEVICE_TIMELINE=ON). Each phase adds its clock time to a total; at exit
// the totals are printed to stderr per presented frame, so that what the main thread waits for
// and when the worker idles can be read off a real game's run, followed by the phases of one
// frame in the order they started (the tenth frame after the first present), each with its
// start and end relative to that frame's start. In other builds every stamp is empty and costs
// nothing.
#pragma once

#if defined(QUIB_DEVICE_TIMELINE)
#include <atomic>
#include <chrono>
#include <cstdint>
#endif

namespace quib::cpu {

enum class TimelinePhase {
  kCapture,        // main: copying a draw call into the queue
  kWake,           // main: waking the worker for a handed-over draw
  kFlush,          // main: the whole of a flush
  kLateSetUp,      // main: setting up the draws the worker had not claimed
  kHoldWait,       // main: waiting for the worker to leave its background work
  kBandSort,       // main: sorting what is left into bands
  kSplitMain,      // main: its share of a split
  kSplitWait,      // main: waiting for the worker's last band
  kWorkerBackground,  // worker: setting up and drawing handed-over draws
  kWorkerSplit,    // worker: its share of a split
  kCount
};

#if defined(QUIB_DEVICE_TIMELINE)

int64_t TimelineNow();
// The calling thread's processor time: beside the clock time it tells waiting for the processor
// (a busy machine) from slow work.
int64_t TimelineThreadTime();
void TimelineAdd(TimelinePhase phase, int64_t start, int64_t nanoseconds, int64_t thread_nanoseconds);
// Counts a presented frame and the time between presents.
void TimelineFrame();

class TimelineStamp {
 public:
  explicit TimelineStamp(TimelinePhase phase)
      : phase_(phase), start_(TimelineNow()), thread_start_(TimelineThreadTime()) {}
  ~TimelineStamp() { TimelineAdd(phase_, start_, TimelineNow() - start_, TimelineThreadTime() - thread_start_); }
  TimelineStamp(const TimelineStamp&) = delete;
  TimelineStamp& operator=(const TimelineStamp&) = delete;

 private:
  TimelinePhase phase_;
  int64_t start_, thread_start_;
};

#else

class TimelineStamp {
 public:
  explicit TimelineStamp(TimelinePhase) {}
};
inline void TimelineFrame() {}

#endif

}  // namespace quib::cpu
