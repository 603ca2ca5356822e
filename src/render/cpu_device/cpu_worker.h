// A second thread that shares each large draw. The work is split into bands of rows, each
// drawn whole by one thread (see RowRange), so the picture is the same whatever the thread
// count and whichever thread takes a band. Draws come in quick
// succession within a frame, so both sides spin briefly before they sleep: a sleeping thread
// can take long to wake on a busy machine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quib::cpu {

class RowWorker {
 public:
  RowWorker();
  ~RowWorker();
  RowWorker(const RowWorker&) = delete;
  RowWorker& operator=(const RowWorker&) = delete;

  // Runs job(0) on the calling thread and job(1) on the worker, and returns when both end.
  void runSplit(const std::function<void(int)>& job);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;  // published by generation_
  std::atomic<unsigned> generation_{0};
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quib::cpu
