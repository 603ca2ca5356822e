// The pool of small blocks: sizes and alignment, reuse by size, the path past the pooled
// sizes, running out of chunks, poisoning under the sanitizer, and contents kept under a long
// random mix of requests and releases.
#include "base/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "support/byte_pattern.h"

namespace quib::test {
namespace {

constexpr size_t kLarge = BlockPool::kMaxPooledSize + 1;

class BlockPoolSourceTest : public testing::TestWithParam<BlockPool::Source> {};
INSTANTIATE_TEST_SUITE_P(Sources, BlockPoolSourceTest,
                         testing::Values(BlockPool::Source::kChunks, BlockPool::Source::kSystem),
                         [](const testing::TestParamInfo<BlockPool::Source>& param) {
                           return param.param == BlockPool::Source::kChunks ? "Chunks" : "System";
                         });

TEST_P(BlockPoolSourceTest, LiveBlocksAreAlignedAndNeverOverlapOrChange) {
  BlockPool pool(GetParam());
  struct Live {
    void* block;
    size_t size;
    unsigned seed;
  };
  std::vector<Live> live;
  std::mt19937 random(24);
  // Mostly pooled sizes, the edges of the size steps among them, and some past the pool.
  std::uniform_int_distribution<size_t> small(0, BlockPool::kMaxPooledSize);
  std::uniform_int_distribution<int> pick(0, 99);
  for (unsigned step = 0; step < 20000; ++step) {
    if (!live.empty() && pick(random) < 45) {
      size_t at = random() % live.size();
      ASSERT_TRUE(HoldsPattern(live[at].block, live[at].size, live[at].seed)) << "step " << step;
      pool.release(live[at].block, live[at].size);
      live[at] = live.back();
      live.pop_back();
      continue;
    }
    int kind = pick(random);
    size_t size = kind < 5    ? kLarge + small(random)
                  : kind < 15 ? BlockPool::kGranule * (1 + random() % 8) + (kind % 3) - 1
                              : small(random);
    void* block = pool.allocate(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
    FillPattern(block, size, step);
    live.push_back({block, size, step});
  }
  EXPECT_EQ(pool.blocksInUse(), live.size());
  for (const Live& entry : live) {
    ASSERT_TRUE(HoldsPattern(entry.block, entry.size, entry.seed));
    pool.release(entry.block, entry.size);
  }
  EXPECT_EQ(pool.blocksInUse(), 0u);
}

TEST_P(BlockPoolSourceTest, ReleasingNothingIsHarmless) {
  BlockPool pool(GetParam());
  pool.release(nullptr, 64);
  EXPECT_EQ(pool.blocksInUse(), 0u);
}

TEST(BlockPoolTest, AFreedBlockServesTheNextRequestOfItsSizeStep) {
  BlockPool pool(BlockPool::Source::kChunks);
  if (pool.source() != BlockPool::Source::kChunks) GTEST_SKIP() << "no chunks on this system";
  void* first = pool.allocate(600);
  void* other = pool.allocate(700);
  pool.release(first, 600);
  // 600 and 608 round to the same 16-byte step; 700 does not.
  EXPECT_NE(pool.allocate(700), first);
  void* again = pool.allocate(608);
  EXPECT_EQ(again, first);
  // Blocks follow one another in the chunk, with no header between them.
  void* next = pool.allocate(16);
  void* after = pool.allocate(16);
  EXPECT_EQ(static_cast<char*>(after) - static_cast<char*>(next), 16);
  EXPECT_EQ(pool.chunkBytes(), ChunkArena::kChunkSize);
  // Blocks past the pooled sizes take no chunk space.
  void* large = pool.allocate(kLarge);
  EXPECT_EQ(pool.chunkBytes(), ChunkArena::kChunkSize);
  pool.release(large, kLarge);
  for (auto [block, size] : {std::pair{again, 608}, {other, 700}, {next, 16}, {after, 16}}) {
    pool.release(block, size);
  }
}

TEST(BlockPoolTest, RunningOutOfChunksThrowsAndFreedBlocksStillServe) {
  BlockPool pool(BlockPool::Source::kChunks);
  if (pool.source() != BlockPool::Source::kChunks) GTEST_SKIP() << "no chunks on this system";
  pool.setMaxChunks(1);
  std::vector<void*> blocks;
  const size_t blocks_per_chunk = ChunkArena::kChunkSize / BlockPool::kMaxPooledSize;
  for (size_t i = 0; i < blocks_per_chunk; ++i) blocks.push_back(pool.allocate(4096));
  EXPECT_THROW(pool.allocate(4096), std::bad_alloc);
  EXPECT_THROW(pool.allocate(16), std::bad_alloc);
  EXPECT_EQ(pool.blocksInUse(), blocks_per_chunk);
  pool.release(blocks.back(), 4096);
  void* again = pool.allocate(4096);
  EXPECT_EQ(again, blocks.back());
  for (void* block : blocks) pool.release(block, 4096);
}

TEST(BlockPoolDeathTest, FreeBlocksAndSlackArePoisoned) {
  if (!ChunkArena::PoisonsFreeSpace()) GTEST_SKIP() << "only built with AddressSanitizer";
  BlockPool pool(BlockPool::Source::kChunks);
  auto* freed = static_cast<volatile char*>(pool.allocate(64));
  pool.release(const_cast<char*>(freed), 64);
  EXPECT_DEATH(freed[8] = 1, "use-after-poison");
  // A 40-byte request sits in a 48-byte block; its last 8 bytes are nobody's.
  auto* block = static_cast<volatile char*>(pool.allocate(40));
  block[39] = 1;
  EXPECT_DEATH(block[40] = 1, "use-after-poison");
  // Chunk space not handed out yet.
  EXPECT_DEATH(block[64] = 1, "use-after-poison");
  pool.release(const_cast<char*>(block), 40);
}

TEST(BlockPoolTest, DefaultSourceKeepsTheSanitizersOwnChecks) {
  if (ChunkArena::PoisonsFreeSpace() || !ChunkArena::Available()) {
    EXPECT_EQ(BlockPool::DefaultSource(), BlockPool::Source::kSystem);
  } else {
    EXPECT_EQ(BlockPool::DefaultSource(), BlockPool::Source::kChunks);
  }
}

}  // namespace
}  // namespace quib::test
