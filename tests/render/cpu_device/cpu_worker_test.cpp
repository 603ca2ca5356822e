// The worker thread's split: every share of the work is done exactly once, by whichever thread
// takes it, and once runSplit returns the worker never touches that job again, whether it took
// part or was left out (not started in time). And every hand-over of background work reaches
// the worker, whether it is busy, spinning or asleep.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "render/cpu_device/cpu_worker.h"

namespace quib::cpu::testing {
namespace {

constexpr int kSplits = 500, kShares = 16;

// One split's state, kept for the whole test so that a late touch lands in its own record.
struct SplitRecord {
  std::array<std::atomic<int>, kShares> done{};
  std::atomic<int> next{0};
  std::atomic<bool> closed{false};      // runSplit has returned
  std::atomic<bool> touched_late{false};
  std::atomic<bool> joined{false};      // the worker took part
};

// Shares that take a while, so that the worker joins some splits and misses others.
void Work() {
  volatile unsigned sink = 0;
  for (unsigned i = 0; i < 4000; ++i) sink = sink + i;
}

// Waits until the worker has seen hand-over `handed`. A lost wake-up leaves the worker asleep
// for good: fail after a long bound instead of hanging.
::testing::AssertionResult WorkerSees(const std::atomic<int>& seen, int handed) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.load() < handed) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "hand-over " << handed << " never reached the worker";
    }
    std::this_thread::yield();
  }
  return ::testing::AssertionSuccess();
}

TEST(CpuWorker, SplitSharesAreDoneOnceAndTheJobIsLeftAloneAfterIt) {
  std::vector<std::unique_ptr<SplitRecord>> records;
  for (int i = 0; i < kSplits; ++i) records.push_back(std::make_unique<SplitRecord>());
  {
    RowWorker worker([](const std::atomic<bool>&) {});
    for (int split = 0; split < kSplits; ++split) {
      SplitRecord& r = *records[size_t(split)];
      worker.holdBackground();
      worker.runSplit([&r](int thread) {
        if (r.closed.load()) r.touched_late.store(true);
        if (thread == 1) r.joined.store(true);
        for (int s; (s = r.next.fetch_add(1)) < kShares;) {
          Work();
          r.done[size_t(s)].fetch_add(1);
        }
        if (thread == 1) {
          // A worker still busy here must be waited for.
          for (int i = 0; i < 20; ++i) Work();
          if (r.closed.load()) r.touched_late.store(true);
        }
      });
      r.closed.store(true);
      worker.releaseBackground();
      for (int s = 0; s < kShares; ++s) ASSERT_EQ(r.done[size_t(s)].load(), 1) << "split " << split << " share " << s;
      // A background wake between splits is still served.
      if (split % 50 == 0) worker.wakeBackground();
    }
  }  // the worker has stopped: nothing can touch a record any more
  int joined = 0;
  for (int split = 0; split < kSplits; ++split) {
    EXPECT_FALSE(records[size_t(split)]->touched_late.load()) << "split " << split;
    joined += records[size_t(split)]->joined.load() ? 1 : 0;
  }
  // Both outcomes are legal; the count only tells which were seen.
  RecordProperty("splits_joined_by_the_worker", joined);
}

TEST(CpuWorker, EveryHandOverReachesTheWorkerWhetherItSpinsOrSleeps) {
  std::atomic<int> handed{0}, seen{0};
  RowWorker worker([&](const std::atomic<bool>&) { seen.store(handed.load()); });
  for (int i = 1; i <= 300; ++i) {
    handed.store(i);
    worker.wakeBackground();
    ASSERT_TRUE(WorkerSees(seen, i));
    // Now and then the worker runs out of polling and goes to sleep before the next hand-over.
    if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Now and then it is held and released before the hand-over: held past its polling, so that
    // it has gone to sleep, or only briefly, so that it still polls.
    if (i % 5 == 0) {
      worker.holdBackground();
      std::this_thread::sleep_for(std::chrono::milliseconds(i % 10 == 0 ? 5 : 0));
      worker.releaseBackground();
    }
  }
}

// A split published while the worker still polls after a hold, or after it has gone to sleep
// held, is done once, and background work handed over after it still reaches the worker.
TEST(CpuWorker, SplitsAfterShortAndLongHoldsAreDoneAndTheWorkerStillServesHandOvers) {
  std::atomic<int> handed{0}, seen{0};
  RowWorker worker([&](const std::atomic<bool>&) { seen.store(handed.load()); });
  for (int round = 1; round <= 40; ++round) {
    worker.holdBackground();
    if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::array<std::atomic<int>, kShares> done{};
    std::atomic<int> next{0};
    worker.runSplit([&](int) {
      for (int s; (s = next.fetch_add(1)) < kShares;) {
        Work();
        done[size_t(s)].fetch_add(1);
      }
    });
    worker.releaseBackground();
    for (int s = 0; s < kShares; ++s) ASSERT_EQ(done[size_t(s)].load(), 1) << "round " << round << " share " << s;
    handed.store(round);
    worker.wakeBackground();
    ASSERT_TRUE(WorkerSees(seen, round)) << "after round " << round;
  }
}

// Bands claimed from both ends of a split: every band is drawn once, whether the worker meets
// the caller's thread somewhere in the middle or never starts, for any number of bands.
TEST(CpuWorker, BandsClaimedFromBothEndsAreEachTakenOnce) {
  RowWorker worker([](const std::atomic<bool>&) {});
  for (int round = 0; round < 300; ++round) {
    const int bands = 1 + round % 17;
    std::vector<std::atomic<int>> taken(static_cast<size_t>(bands));
    std::array<std::atomic<int>, 2> by_thread{};
    BandClaims claims(bands);
    worker.holdBackground();
    worker.runSplit([&](int thread) {
      claims.take(thread, [&](int b) {
        Work();
        taken[size_t(b)].fetch_add(1);
        by_thread[size_t(thread)].fetch_add(1);
      });
    });
    worker.releaseBackground();
    for (int b = 0; b < bands; ++b) ASSERT_EQ(taken[size_t(b)].load(), 1) << "round " << round << " band " << b;
    ASSERT_EQ(by_thread[0].load() + by_thread[1].load(), bands);
  }
}

}  // namespace
}  // namespace quib::cpu::testing
