#include "render/cpu_device/cpu_worker.h"

namespace quib::cpu {

RowWorker::RowWorker() : thread_([this] { loop(); }) {}

RowWorker::~RowWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RowWorker::runSplit(const std::function<void(int)>& job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    busy_ = true;
    ++generation_;
  }
  wake_.notify_one();
  job(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
  job_ = nullptr;
}

void RowWorker::loop() {
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    const std::function<void(int)>* job = job_;
    lock.unlock();
    (*job)(1);
    lock.lock();
    busy_ = false;
    done_.notify_one();
  }
}

}  // namespace quib::cpu
