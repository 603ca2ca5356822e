// The Lua heap: the allocation function the engine's Lua state is made with.
//
// A game creates thousands of small Lua objects (every scene object brings its table, hash
// part, userdata and strings). Served one by one from the C library, each new 4 KB page of
// them costs a page fault. The heap instead carves Lua's small blocks from huge-page chunks
// (base/chunk_arena.h).
//
// Small requests (up to lua_heap::kMaxSmallSize) are rounded to a size class
// (script/lua_heap_size_classes.h). A freed block goes onto its class's free list and is
// reused for the next block of that class; it is not handed back to the system, nor to other
// classes, while the heap lives. New blocks are cut from one bump region shared by all
// classes, so a small state does not reserve memory per class. Blocks of kMinMappedSize or
// more get a mapping of their own in whole chunks (found again by their address); the sizes
// between go straight to malloc, realloc and free. Destroying the heap (after lua_close)
// unmaps every chunk and mapping.
//
// The heap relies on Lua passing the block's size as the old size (Lua 5.1 and LuaJIT do):
// the class of a block is found from it. Built with AddressSanitizer, free blocks and unused
// chunk space are poisoned, so a use after free or an overrun into them is reported; the
// engine's state there uses the C library instead (Source::kSystem), so that every Lua block
// keeps the sanitizer's own red zones.
//
// One heap serves one Lua state; it is not thread-safe (Lua runs on the main thread).
#pragma once

#include <cstddef>
#include <vector>

#include "base/chunk_arena.h"
#include "script/lua_heap_size_classes.h"

namespace quib {

class LuaHeap {
 public:
  enum class Source {
    kChunks,  // small blocks from huge-page chunks, large ones from the C library
    kSystem,  // every block from the C library
  };
  // kChunks on Linux; kSystem under AddressSanitizer and elsewhere.
  static Source DefaultSource();

  explicit LuaHeap(Source source = DefaultSource());
  ~LuaHeap();
  LuaHeap(const LuaHeap&) = delete;
  LuaHeap& operator=(const LuaHeap&) = delete;

  // Lua's allocation function (lua_Alloc); heap is the LuaHeap.
  static void* Allocate(void* heap, void* block, size_t old_size, size_t new_size);

  // Lua's contract: new_size 0 frees block (which may be null) and answers null; otherwise the
  // answer holds new_size bytes, the first min(old_size, new_size) of them those of block. On
  // failure the answer is null and block stays as it was. old_size is 0 when block is null.
  // A shrink (new_size <= old_size, not 0) never fails: Lua counts on that.
  void* reallocate(void* block, size_t old_size, size_t new_size);

  // Requests that would take the bytes in use beyond limit fail (0: no limit). Lua then raises
  // "not enough memory". The engine sets none; tests do.
  void setLimit(size_t limit) { limit_ = limit; }
  // No more than count chunks are mapped (0: no limit), as if the system had no more memory.
  // The engine sets none; tests do.
  // Bytes Lua holds, as it asked for them (what collectgarbage("count") counts).
  size_t bytesInUse() const { return in_use_; }
  void setMaxChunks(size_t count) { arena_.setMaxChunks(count); }
  // Bytes of chunks mapped so far.
  size_t chunkBytes() const { return arena_.chunkBytes(); }
  Source source() const { return source_; }
  // True in a build with AddressSanitizer, where free blocks and unused chunk space are poisoned.
  static bool PoisonsFreeSpace();

  static constexpr size_t kChunkSize = ChunkArena::kChunkSize;
  // Blocks from this size up (a game's registry of thousands of objects, its largest arrays)
  // get a mapping of their own in whole chunks, advised for huge pages like the chunks: from
  // the C library they would cost a fault per 4 KB page each time Lua grows them.
  static constexpr size_t kMinMappedSize = size_t{256} << 10;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  // A block with a mapping of its own; bytes is the mapping's length.
  struct Mapping {
    void* start;
    size_t bytes;
  };

  void* allocateSmall(size_t size_class, size_t size);
  void freeSmall(void* block, size_t size);
  void* reallocateSystem(void* block, size_t old_size, size_t new_size);
  // The resizes that involve a block in a mapping of its own (of mapped_bytes; 0: the block
  // has none) or a new size of kMinMappedSize or more.
  void* reallocateMapped(void* block, size_t old_size, size_t new_size, size_t mapped_bytes);
  Mapping* findMapping(const void* block);
  // A new mapping for a block of size bytes; null when there is none.
  void* mapBlock(size_t size);
  // Frees a block of any kind: a mapping is unmapped, a small block goes to its free list.
  void release(void* block, size_t size);

  Source source_;
  size_t limit_ = 0;
  size_t in_use_ = 0;
  FreeBlock* free_lists_[lua_heap::kClassCount] = {};
  ChunkArena arena_;
  // Few: only Lua's largest tables and arrays.
  std::vector<Mapping> mappings_;
};

}  // namespace quib
