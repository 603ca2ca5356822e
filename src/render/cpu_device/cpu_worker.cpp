#include "render/cpu_device/cpu_worker.h"

#include "diag/signal_stack.h"
#include "render/cpu_device/cpu_timeline.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace quib::cpu {

namespace {

// About a tenth of a millisecond of polling.
constexpr int kSpinRounds = 4000;

// The worker is woken many times a frame (each handed-over draw). On a machine whose processors
// are all busy, a woken thread may take the processor from the thread that woke it, and the main
// thread then waits for the worker it only meant to hand work to. Batch scheduling keeps the
// worker's fair share of the processor but stops its wake-ups from preempting.
void NoWakeUpPreemption() {
#if defined(__linux__)
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
#endif
}

}  // namespace

RowWorker::RowWorker(Background background) : background_(std::move(background)), thread_([this] { loop(); }) {}

RowWorker::~RowWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_one();
  thread_.join();
}

void RowWorker::wakeBackground() {
  TimelineStamp stamp(TimelinePhase::kWake);
  // Sequentially consistent with the worker's own flag: either the worker, going to sleep, sees
  // this wake-up, or this sees it asleep (or going to sleep) and wakes it under the lock. A
  // worker that is not asleep is not touched: no lock it may hold, no system call.
  wakes_.fetch_add(1);
  if (!sleeping_.load()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
  }
  wake_.notify_one();
}

void RowWorker::holdBackground() {
  // Sequentially consistent with the worker's own flag: either this sees the worker inside the
  // background work and waits, or the worker sees the hold and does not start.
  hold_.store(true);
  TimelineStamp stamp(TimelinePhase::kHoldWait);
  for (int i = 0; i < kSpinRounds && in_background_.load(); ++i) SpinPause();
  if (in_background_.load()) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !in_background_.load(); });
  }
}

void RowWorker::releaseBackground() { hold_.store(false); }

void RowWorker::runSplit(const std::function<void(int)>& job) {
  job_ = &job;
  split_.store(kSplitPending);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_.fetch_add(1);
  }
  wake_.notify_one();
  {
    TimelineStamp stamp(TimelinePhase::kSplitMain);
    job(0);
  }
  // A worker that has not started by now (asleep, or not given the processor on a busy
  // machine) finds nothing left, so it is not waited for: it will not start.
  int pending = kSplitPending;
  if (split_.compare_exchange_strong(pending, kSplitIdle)) {
    job_ = nullptr;
    return;
  }
  TimelineStamp stamp(TimelinePhase::kSplitWait);
  for (int i = 0; i < kSpinRounds && split_.load() != kSplitIdle; ++i) SpinPause();
  if (split_.load() != kSplitIdle) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return split_.load() == kSplitIdle; });
  }
  job_ = nullptr;
}

void RowWorker::loop() {
  ThreadSignalStack signal_stack;
  NoWakeUpPreemption();
  unsigned seen = 0, seen_wakes = 0;
  auto pending = [&] { return stop_.load() || generation_.load() != seen || wakes_.load() != seen_wakes; };
  for (;;) {
    for (int i = 0; i < kSpinRounds && !pending(); ++i) SpinPause();
    if (!pending()) {
      std::unique_lock<std::mutex> lock(mutex_);
      sleeping_.store(true);
      wake_.wait(lock, pending);
      sleeping_.store(false);
    }
    if (stop_.load()) return;
    if (generation_.load() != seen) {
      seen = generation_.load();
      // Only a split still pending is joined; the caller's thread may have finished it alone.
      int expected = kSplitPending;
      if (split_.compare_exchange_strong(expected, kSplitRunning)) {
        {
          TimelineStamp stamp(TimelinePhase::kWorkerSplit);
          (*job_)(1);
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          split_.store(kSplitIdle);
        }
        done_.notify_all();
      }
      continue;
    }
    seen_wakes = wakes_.load();
    in_background_.store(true);
    if (!hold_.load()) {
      TimelineStamp stamp(TimelinePhase::kWorkerBackground);
      background_(hold_);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      in_background_.store(false);
    }
    done_.notify_all();
  }
}

}  // namespace quib::cpu
