// A second thread that draws beside the main thread. Two kinds of work:
// - background work: while the main thread goes on (scripts, the next draws), the worker sets up
//   and draws the draws already queued, whole and in order;
// - a split: when the pixels are needed, the rest is shared out in bands of rows, each drawn
//   whole by one thread (see RowRange).
// Either way every pixel sees its primitives in order, so the picture is the same whatever the
// thread count and whichever thread drew what. Draws come in quick succession within a frame,
// so both sides spin briefly before they sleep: a sleeping thread can take long to wake on a
// busy machine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quib::cpu {

// One round of polling a flag another thread is about to set.
inline void SpinPause() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Bands of a split shared out from both ends: the caller's thread (thread 0) takes them from
// the first on, the worker from the last back, each until it meets a band the other has taken.
// Each band is taken once, and each thread keeps to the same rows from one split to the next,
// so that those rows stay in its own cache.
class BandClaims {
 public:
  explicit BandClaims(int count) : count_(count), taken_(new std::atomic<bool>[size_t(count)]()) {}
  // Calls band(b) for each band this thread takes.
  template <class Band>
  void take(int thread, Band&& band) {
    for (int k = 0; k < count_; ++k) {
      const int b = thread == 0 ? k : count_ - 1 - k;
      if (taken_[size_t(b)].exchange(true)) return;
      band(b);
    }
  }

 private:
  int count_;
  std::unique_ptr<std::atomic<bool>[]> taken_;
};

class RowWorker {
 public:
  // background runs on the worker each time it is woken for it; it draws what has been handed
  // over and must return soon after `hold` becomes true.
  using Background = std::function<void(const std::atomic<bool>& hold)>;
  explicit RowWorker(Background background);
  ~RowWorker();
  RowWorker(const RowWorker&) = delete;
  RowWorker& operator=(const RowWorker&) = delete;

  // There is new background work.
  void wakeBackground();
  // Returns when the worker is out of the background work and will not enter it again until
  // releaseBackground.
  void holdBackground();
  void releaseBackground();

  // Runs job(0) on the calling thread and job(1) on the worker, and returns when both end;
  // when the worker has not started job(1) by the time job(0) ends, it never does (job(0) must
  // then have done all the work: both take shares as they come free). Background work must be
  // held.
  void runSplit(const std::function<void(int)>& job);

 private:
  void loop();

  Background background_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // A split: pending once published, running once the worker has taken job(1), idle when
  // over or left to the caller's thread alone.
  enum SplitState : int { kSplitIdle, kSplitPending, kSplitRunning };
  const std::function<void(int)>* job_ = nullptr;  // published by split_
  std::atomic<int> split_{kSplitIdle};
  std::atomic<unsigned> generation_{0};
  std::atomic<unsigned> wakes_{0};
  std::atomic<bool> sleeping_{false};  // set under mutex_ while the worker waits on wake_
  std::atomic<bool> hold_{false};
  std::atomic<bool> in_background_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quib::cpu
