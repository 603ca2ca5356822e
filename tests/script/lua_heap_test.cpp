// The Lua heap: Lua's allocation contract on both sources, the size classes, chunk mapping and
// unmapping, the limit, and a Lua state running on it.
#include "script/lua_heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "script/lua_base.h"
#include "script/lua_test_support.h"
#include "support/byte_pattern.h"

namespace quib::test {
namespace {

using lua_heap::ClassOf;
using lua_heap::ClassSize;
using lua_heap::kClassCount;
using lua_heap::kMaxSmallSize;

constexpr size_t kLarge = kMaxSmallSize + 1;
constexpr size_t kMapped = LuaHeap::kMinMappedSize;

// True while the page holding address is mapped in this process.
bool Mapped(const void* address) {
  long page = sysconf(_SC_PAGESIZE);
  auto start = reinterpret_cast<uintptr_t>(address) & ~static_cast<uintptr_t>(page - 1);
  unsigned char resident = 0;
  return mincore(reinterpret_cast<void*>(start), static_cast<size_t>(page), &resident) == 0;
}

TEST(LuaHeapSizeClassesTest, EveryRequestGetsTheSmallestClassThatHoldsIt) {
  for (size_t c = 1; c < kClassCount; ++c) {
    EXPECT_GT(ClassSize(c), ClassSize(c - 1));
    EXPECT_EQ(ClassSize(c) % 8, 0u);
  }
  EXPECT_EQ(ClassSize(kClassCount - 1), kMaxSmallSize);
  for (size_t size = 1; size <= kMaxSmallSize; ++size) {
    size_t c = ClassOf(size);
    ASSERT_GE(ClassSize(c), size) << size;
    if (c > 0) {
      ASSERT_LT(ClassSize(c - 1), size) << size;
    }
    // Rounding waste: none to 256 bytes beyond the granule, an eighth above.
    ASSERT_LE(ClassSize(c) - size, size > 256 ? size / 8 : 7) << size;
  }
}

TEST(LuaHeapSizeClassesTest, LuaArraySizesWasteNothing) {
  // Hash parts (40-byte nodes), value arrays (16 bytes) and pointer arrays (8 bytes) grow by
  // powers of two.
  for (size_t unit : {8u, 16u, 40u}) {
    for (size_t size = unit; size <= kMaxSmallSize; size *= 2) {
      EXPECT_EQ(ClassSize(ClassOf(size)), size) << size;
    }
  }
}

class LuaHeapSourceTest : public ::testing::TestWithParam<LuaHeap::Source> {};

INSTANTIATE_TEST_SUITE_P(Sources, LuaHeapSourceTest,
                         ::testing::Values(LuaHeap::Source::kChunks, LuaHeap::Source::kSystem),
                         [](const auto& param_info) {
                           return param_info.param == LuaHeap::Source::kChunks ? "Chunks"
                                                                                : "System";
                         });

TEST_P(LuaHeapSourceTest, FreeingNothingIsHarmless) {
  LuaHeap heap(GetParam());
  EXPECT_EQ(heap.reallocate(nullptr, 0, 0), nullptr);
  EXPECT_EQ(LuaHeap::Allocate(&heap, nullptr, 0, 0), nullptr);
  EXPECT_EQ(heap.bytesInUse(), 0u);
}

TEST_P(LuaHeapSourceTest, ResizingKeepsTheContents) {
  struct Case {
    size_t from;
    size_t to;
  };
  const Case cases[] = {
      {1, 8},          {8, 9},           {24, 16},        {40, 41},         {250, 260},
      {300, 290},      {320, 640},       {2560, 5120},    {5120, 2560},     {100, kMaxSmallSize},
      {kMaxSmallSize, kLarge},            {kLarge, kMaxSmallSize},           {64, 100000},
      {100000, 64},    {20000, 200000},  {200000, 20000}, {kLarge, kLarge + 8},
      // Blocks in mappings of their own: into one, within it, beyond it, and out of it.
      {kLarge, kMapped},                  {kMapped, kMapped + 300000},       {100, kMapped},
      {kMapped, 3 << 20},                 {3 << 20, kMapped + 8},            {kMapped, 100},
      {kMapped, kLarge},                  {kMapped - 8, kMapped}};
  LuaHeap heap(GetParam());
  unsigned seed = 1;
  for (const Case& c : cases) {
    void* block = heap.reallocate(nullptr, 0, c.from);
    ASSERT_NE(block, nullptr) << c.from;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    FillPattern(block, c.from, seed);
    void* moved = heap.reallocate(block, c.from, c.to);
    ASSERT_NE(moved, nullptr) << c.from << " -> " << c.to;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 8, 0u);
    EXPECT_TRUE(HoldsPattern(moved, std::min(c.from, c.to), seed)) << c.from << " -> " << c.to;
    // The whole new size is writable.
    std::memset(moved, 0x5a, c.to);
    EXPECT_EQ(heap.bytesInUse(), c.to);
    EXPECT_EQ(heap.reallocate(moved, c.to, 0), nullptr);
    EXPECT_EQ(heap.bytesInUse(), 0u);
    ++seed;
  }
}

// Random allocations, resizes and frees against a record of what every block must hold: no
// two live blocks may share a byte, and no step may lose one.
TEST_P(LuaHeapSourceTest, LiveBlocksNeverOverlapOrChange) {
  struct Live {
    void* block;
    size_t size;
    unsigned seed;
  };
  LuaHeap heap(GetParam());
  std::mt19937 random(24);
  std::vector<Live> live;
  size_t expected_in_use = 0;
  auto random_size = [&random]() -> size_t {
    switch (random() % 8) {
      case 0: return 1 + random() % 16;
      case 1: return 40 << (random() % 7);
      case 2: return 1 + random() % 20000;
      default: return 1 + random() % 400;
    }
  };
  for (unsigned step = 1; step <= 20000; ++step) {
    unsigned action = random() % 3;
    if (action == 0 || live.empty()) {
      size_t size = random_size();
      void* block = heap.reallocate(nullptr, 0, size);
      ASSERT_NE(block, nullptr);
      FillPattern(block, size, step);
      live.push_back({block, size, step});
      expected_in_use += size;
    } else {
      size_t at = random() % live.size();
      Live& entry = live[at];
      ASSERT_TRUE(HoldsPattern(entry.block, entry.size, entry.seed)) << "step " << step;
      if (action == 1) {
        size_t size = random_size();
        void* moved = heap.reallocate(entry.block, entry.size, size);
        ASSERT_NE(moved, nullptr);
        ASSERT_TRUE(HoldsPattern(moved, std::min(size, entry.size), entry.seed));
        FillPattern(moved, size, step);
        expected_in_use = expected_in_use - entry.size + size;
        entry = {moved, size, step};
      } else {
        heap.reallocate(entry.block, entry.size, 0);
        expected_in_use -= entry.size;
        entry = live.back();
        live.pop_back();
      }
    }
    ASSERT_EQ(heap.bytesInUse(), expected_in_use);
  }
  for (const Live& entry : live) {
    EXPECT_TRUE(HoldsPattern(entry.block, entry.size, entry.seed));
    heap.reallocate(entry.block, entry.size, 0);
  }
  EXPECT_EQ(heap.bytesInUse(), 0u);
}

TEST_P(LuaHeapSourceTest, FailureLeavesTheBlockAsItWas) {
  LuaHeap heap(GetParam());
  heap.setLimit(1000);
  void* small = heap.reallocate(nullptr, 0, 600);
  ASSERT_NE(small, nullptr);
  FillPattern(small, 600, 3);
  EXPECT_EQ(heap.reallocate(nullptr, 0, 401), nullptr);
  EXPECT_EQ(heap.reallocate(small, 600, 1001), nullptr);
  EXPECT_EQ(heap.reallocate(small, 600, kLarge), nullptr);
  EXPECT_EQ(heap.bytesInUse(), 600u);
  EXPECT_TRUE(HoldsPattern(small, 600, 3));
  // Up to the limit, and shrinking, still work.
  void* grown = heap.reallocate(small, 600, 1000);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(HoldsPattern(grown, 600, 3));
  void* shrunk = heap.reallocate(grown, 1000, 10);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_TRUE(HoldsPattern(shrunk, 10, 3));
  heap.reallocate(shrunk, 10, 0);
  EXPECT_EQ(heap.bytesInUse(), 0u);
}

// Lua shrinks blocks inside its collector and counts on a shrink never failing, even when
// the heap has no room left for the smaller block.
TEST(LuaHeapTest, ShrinkingWithNoRoomLeftKeepsTheBlock) {
  LuaHeap heap(LuaHeap::Source::kChunks);
  if (heap.source() != LuaHeap::Source::kChunks) GTEST_SKIP() << "no chunks on this system";
  heap.setMaxChunks(1);
  void* big = heap.reallocate(nullptr, 0, 4000);
  ASSERT_NE(big, nullptr);
  FillPattern(big, 4000, 7);
  // Use up the only chunk: large classes first, then the smallest.
  std::vector<std::pair<void*, size_t>> fillers;
  for (size_t size : {size_t{4096}, size_t{8}}) {
    while (void* block = heap.reallocate(nullptr, 0, size)) fillers.emplace_back(block, size);
  }
  ASSERT_EQ(heap.chunkBytes(), LuaHeap::kChunkSize);
  size_t in_use = heap.bytesInUse();
  // Growing fails and leaves the block; shrinking to another class keeps it in place.
  EXPECT_EQ(heap.reallocate(big, 4000, 5000), nullptr);
  EXPECT_EQ(heap.reallocate(big, 4000, 100), big);
  EXPECT_TRUE(HoldsPattern(big, 100, 7));
  EXPECT_EQ(heap.bytesInUse(), in_use - 3900);
  // Known by its new size from then on: freed, it serves the smaller class.
  heap.reallocate(big, 100, 0);
  EXPECT_EQ(heap.reallocate(nullptr, 0, 100), big);
  heap.reallocate(big, 100, 0);
  for (auto [block, size] : fillers) heap.reallocate(block, size, 0);
  EXPECT_EQ(heap.bytesInUse(), 0u);
}

TEST(LuaHeapTest, LargestBlocksGetMappingsOfTheirOwnInWholeChunks) {
  void* kept = nullptr;
  {
    LuaHeap heap(LuaHeap::Source::kChunks);
    if (heap.source() != LuaHeap::Source::kChunks) GTEST_SKIP() << "no chunks on this system";
    void* block = heap.reallocate(nullptr, 0, kMapped);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % LuaHeap::kChunkSize, 0u);
    EXPECT_EQ(heap.chunkBytes(), 0u);
    FillPattern(block, kMapped, 5);
    // Growing within the mapping's chunk keeps the block where it is.
    EXPECT_EQ(heap.reallocate(block, kMapped, LuaHeap::kChunkSize), block);
    // Beyond it, the block moves to a larger mapping and the old one is given back.
    void* moved = heap.reallocate(block, LuaHeap::kChunkSize, LuaHeap::kChunkSize + 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    EXPECT_TRUE(HoldsPattern(moved, kMapped, 5));
    EXPECT_FALSE(Mapped(block));
    std::memset(moved, 1, LuaHeap::kChunkSize + 1);
    // Freed, the mapping is gone at once.
    heap.reallocate(moved, LuaHeap::kChunkSize + 1, 0);
    EXPECT_FALSE(Mapped(moved));
    EXPECT_EQ(heap.bytesInUse(), 0u);

    // A shrink out of a mapping with no room left for the smaller block keeps the block in
    // its mapping, where it is still found by its address.
    heap.setMaxChunks(1);
    std::vector<std::pair<void*, size_t>> fillers;
    for (size_t size : {size_t{4096}, size_t{8}}) {
      while (void* filler = heap.reallocate(nullptr, 0, size)) fillers.emplace_back(filler, size);
    }
    void* big = heap.reallocate(nullptr, 0, kMapped);
    ASSERT_NE(big, nullptr);
    FillPattern(big, kMapped, 6);
    EXPECT_EQ(heap.reallocate(big, kMapped, 100), big);
    EXPECT_TRUE(HoldsPattern(big, 100, 6));
    heap.reallocate(big, 100, 0);
    EXPECT_FALSE(Mapped(big));
    for (auto [filler, size] : fillers) heap.reallocate(filler, size, 0);
    EXPECT_EQ(heap.bytesInUse(), 0u);
    // A mapping still held when the heap goes is unmapped with it.
    kept = heap.reallocate(nullptr, 0, kMapped);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(Mapped(kept));
  }
  EXPECT_FALSE(Mapped(kept));
}

TEST(LuaHeapTest, FreedBlocksAreReusedByTheirClass) {
  LuaHeap heap(LuaHeap::Source::kChunks);
  void* first = heap.reallocate(nullptr, 0, 40);
  void* second = heap.reallocate(nullptr, 0, 40);
  heap.reallocate(first, 40, 0);
  // A block of another class does not take it; one of the same class (33..40 bytes) does.
  void* other = heap.reallocate(nullptr, 0, 48);
  EXPECT_NE(other, first);
  void* again = heap.reallocate(nullptr, 0, 33);
  EXPECT_EQ(again, first);
  // Growing within the class keeps the block where it is.
  EXPECT_EQ(heap.reallocate(again, 33, 40), first);
  for (auto [block, size] : {std::pair{first, 40}, {second, 40}, {other, 48}}) {
    heap.reallocate(block, size, 0);
  }
}

TEST(LuaHeapTest, ChunksAreAlignedSharedByAllClassesAndUnmappedWithTheHeap) {
  std::vector<void*> blocks;
  void* chunk_start = nullptr;
  {
    LuaHeap heap(LuaHeap::Source::kChunks);
    if (heap.source() != LuaHeap::Source::kChunks) GTEST_SKIP() << "no chunks on this system";
    EXPECT_EQ(heap.chunkBytes(), 0u);
    // One block of every class fits the first chunk.
    for (size_t c = 0; c < kClassCount; ++c) {
      blocks.push_back(heap.reallocate(nullptr, 0, ClassSize(c)));
      ASSERT_NE(blocks.back(), nullptr);
    }
    EXPECT_EQ(heap.chunkBytes(), LuaHeap::kChunkSize);
    auto first = reinterpret_cast<uintptr_t>(blocks.front());
    EXPECT_EQ(first % LuaHeap::kChunkSize, 0u);
    chunk_start = blocks.front();
    // Filling past the first chunk maps another.
    for (size_t used = 0; used <= LuaHeap::kChunkSize; used += 4096) {
      blocks.push_back(heap.reallocate(nullptr, 0, 4096));
      ASSERT_NE(blocks.back(), nullptr);
      std::memset(blocks.back(), 1, 4096);
    }
    EXPECT_EQ(heap.chunkBytes(), 2 * LuaHeap::kChunkSize);
    EXPECT_TRUE(Mapped(chunk_start));
    // Blocks are left live on purpose: the heap's end returns them all.
  }
  EXPECT_FALSE(Mapped(chunk_start));
  EXPECT_FALSE(Mapped(blocks.back()));
}

TEST(LuaHeapDeathTest, FreeBlocksAndClassSlackArePoisoned) {
  if (!LuaHeap::PoisonsFreeSpace()) GTEST_SKIP() << "only built with AddressSanitizer";
  LuaHeap heap(LuaHeap::Source::kChunks);
  auto* freed = static_cast<volatile char*>(heap.reallocate(nullptr, 0, 64));
  heap.reallocate(const_cast<char*>(freed), 64, 0);
  EXPECT_DEATH(freed[8] = 1, "use-after-poison");
  // A 20-byte request sits in a 24-byte block; its last 4 bytes are not Lua's.
  auto* block = static_cast<volatile char*>(heap.reallocate(nullptr, 0, 20));
  block[19] = 1;
  EXPECT_DEATH(block[20] = 1, "use-after-poison");
  // Chunk space not handed out yet.
  EXPECT_DEATH(block[64] = 1, "use-after-poison");
  heap.reallocate(const_cast<char*>(block), 20, 0);
}

// Records the size of every live block and checks that Lua gives it back as the old size,
// which the heap relies on to find a block's class.
struct SizeChecker {
  LuaHeap heap{LuaHeap::Source::kChunks};
  std::map<void*, size_t> sizes;
  int mismatches = 0;

  static void* Allocate(void* self, void* block, size_t old_size, size_t new_size) {
    auto* checker = static_cast<SizeChecker*>(self);
    if (block) {
      auto found = checker->sizes.find(block);
      if (found == checker->sizes.end() || found->second != old_size) ++checker->mismatches;
    }
    void* result = checker->heap.reallocate(block, old_size, new_size);
    if (new_size == 0 || result) {
      if (block) checker->sizes.erase(block);
      if (result) checker->sizes[result] = new_size;
    }
    return result;
  }
};

// Exercises what Lua allocates: strings short and long, tables growing and shrinking in both
// parts, closures and upvalues, coroutines and their stacks, string buffers, userdata.
constexpr char kWorkload[] = R"(
  local keep = {}
  for round = 1, 30 do
    local t = {}
    for i = 1, round * 40 do t[i] = i * 0.5 end
    for i = 1, round * 20 do t["k" .. i] = string.rep("x", i % 50) end
    for i = 1, round * 20 do t["k" .. i] = nil end
    local parts = {}
    for i = 1, 200 do parts[#parts + 1] = tostring(i) end
    keep[round % 5] = table.concat(parts, ",") .. string.rep("y", round * 300)
    local co = coroutine.create(function(n)
      local function deep(k) if k == 0 then return 0 end return 1 + deep(k - 1) end
      coroutine.yield(deep(n))
      return n
    end)
    coroutine.resume(co, round * 10)
    coroutine.resume(co)
    local counter = 0
    local closures = {}
    for i = 1, 50 do closures[i] = function() counter = counter + i return counter end end
    for _, f in ipairs(closures) do f() end
    keep.proxy = newproxy and newproxy(true) or keep.proxy
    collectgarbage("step", 100)
  end
  collectgarbage("collect")
  return #keep[1]
)";

void RunWorkload(lua_State* state) {
  luaL_openlibs(state);
  ASSERT_EQ(luaL_loadstring(state, kWorkload), 0) << lua_tostring(state, -1);
  ASSERT_EQ(lua_pcall(state, 0, 1, 0), 0) << lua_tostring(state, -1);
  EXPECT_GT(lua_tointeger(state, -1), 0);
  lua_pop(state, 1);
}

TEST(LuaHeapLuaTest, LuaGivesEveryBlockBackWithItsSize) {
  SizeChecker checker;
  lua_State* state = lua_newstate(SizeChecker::Allocate, &checker);
  ASSERT_NE(state, nullptr);
  RunWorkload(state);
  lua_close(state);
  EXPECT_EQ(checker.mismatches, 0);
  EXPECT_TRUE(checker.sizes.empty());
  EXPECT_EQ(checker.heap.bytesInUse(), 0u);
}

TEST(LuaHeapLuaTest, CollectorCountsWhatLuaAllocated) {
  LuaHeap heap(LuaHeap::Source::kChunks);
  lua_State* state = lua_newstate(LuaHeap::Allocate, &heap);
  ASSERT_NE(state, nullptr);
  RunWorkload(state);
  size_t counted = static_cast<size_t>(lua_gc(state, LUA_GCCOUNT, 0)) * 1024 +
                   static_cast<size_t>(lua_gc(state, LUA_GCCOUNTB, 0));
  EXPECT_EQ(counted, heap.bytesInUse());
  lua_close(state);
  EXPECT_EQ(heap.bytesInUse(), 0u);
}

// The engine's own state runs on a heap; a script that runs out of memory gets Lua's error and
// the engine carries on.
class LuaHeapEngineTest : public LuaTest {};

TEST_F(LuaHeapEngineTest, ScriptOutOfMemoryIsAnErrorTheGameCanHandle) {
  LuaHeap* heap = TheLuaHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->source(), LuaHeap::DefaultSource());
  heap->setLimit(heap->bytesInUse() + (size_t{4} << 20));
  Run(R"(
    local ok, message = pcall(function()
      local t = {}
      for i = 1, 1e8 do t[i] = string.rep("m", 100) .. i end
    end)
    result_ok, result_message = ok, message
    collectgarbage("collect")
  )");
  EXPECT_EQ(Eval("tostring(result_ok)"), "false");
  EXPECT_EQ(Eval("result_message"), "not enough memory");
  // Memory held by the failed loop is back: the game goes on within the same limit.
  Run("after = {} for i = 1, 1000 do after[i] = string.rep('a', i) end");
  EXPECT_EQ(Eval("#after[1000]"), "1000");
  heap->setLimit(0);
}

}  // namespace
}  // namespace quib::test
