#include "render/cpu_device/cpu_worker.h"

#include "diag/signal_stack.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quib::cpu {

namespace {

// About a tenth of a millisecond of polling.
constexpr int kSpinRounds = 4000;

inline void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

RowWorker::RowWorker() : thread_([this] { loop(); }) {}

RowWorker::~RowWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_one();
  thread_.join();
}

void RowWorker::runSplit(const std::function<void(int)>& job) {
  job_ = &job;
  busy_.store(true, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_one();
  job(0);
  for (int i = 0; i < kSpinRounds && busy_.load(std::memory_order_acquire); ++i) Pause();
  if (busy_.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_.load(std::memory_order_acquire); });
  }
  job_ = nullptr;
}

void RowWorker::loop() {
  ThreadSignalStack signal_stack;
  unsigned seen = 0;
  for (;;) {
    for (int i = 0; i < kSpinRounds && generation_.load(std::memory_order_acquire) == seen && !stop_.load(); ++i) {
      Pause();
    }
    if (generation_.load(std::memory_order_acquire) == seen && !stop_.load()) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_.load() || generation_.load(std::memory_order_acquire) != seen; });
    }
    if (stop_.load()) return;
    seen = generation_.load(std::memory_order_acquire);
    (*job_)(1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_.store(false, std::memory_order_release);
    }
    done_.notify_one();
  }
}

}  // namespace quib::cpu
