// BlockPool: the allocator of many small engine objects of few sizes (the nodes of the scene
// tree). Blocks are rounded to 16 bytes; each rounded size keeps a free list, and a freed block
// serves the next request of its size. New blocks come from huge-page chunks (ChunkArena), so
// thousands of objects made at once cost a few faults instead of one per 4 KB page, and
// objects made together lie together. Freed blocks are kept for reuse, never handed back to
// the system while the pool lives; destroying the pool unmaps its chunks.
//
// Blocks larger than kMaxPooledSize, every block where chunks do not exist (see ChunkArena),
// and every block of a pool made with Source::kSystem come from the global operator new: the
// default source in a build with AddressSanitizer, so each object keeps the sanitizer's own
// red zones and use-after-free checks. A pool with chunks in such a build poisons its free
// blocks and the slack past each request instead.
//
// release must be given the size allocate was asked for (as a sized operator delete is).
// Not thread-safe: a pool belongs to one thread.
#pragma once

#include <cstddef>

#include "base/chunk_arena.h"

namespace quib {

class BlockPool {
 public:
  enum class Source {
    kChunks,  // blocks up to kMaxPooledSize from huge-page chunks
    kSystem,  // every block from the global operator new
  };
  // kChunks where chunks exist, except in a build with AddressSanitizer.
  static Source DefaultSource();

  static constexpr size_t kGranule = 16;
  static constexpr size_t kMaxPooledSize = 4096;

  explicit BlockPool(Source source = DefaultSource());
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // size bytes aligned to 16 (or to the global operator new's alignment for the system
  // source). Throws std::bad_alloc when no memory is left, as operator new does.
  void* allocate(size_t size);
  // Gives back a block allocate answered for the same size. Null does nothing.
  void release(void* block, size_t size) noexcept;

  // Blocks handed out and not yet released.
  size_t blocksInUse() const { return blocks_in_use_; }
  Source source() const { return source_; }
  // No more than count chunks are mapped (0: no limit), as if the system had no more memory.
  // The engine sets none; tests do.
  void setMaxChunks(size_t count) { arena_.setMaxChunks(count); }
  // Bytes of chunks mapped so far.
  size_t chunkBytes() const { return arena_.chunkBytes(); }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr size_t kClassCount = kMaxPooledSize / kGranule;

  bool pooled(size_t size) const { return source_ == Source::kChunks && size <= kMaxPooledSize; }

  Source source_;
  size_t blocks_in_use_ = 0;
  FreeBlock* free_lists_[kClassCount] = {};
  ChunkArena arena_;
};

}  // namespace quib
