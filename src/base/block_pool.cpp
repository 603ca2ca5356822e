/*
 * Implements the pool's 16-byte size classes: allocate pops a class's free block or carves one
 * from the arena, release pushes it back; unpooled sizes use global new and delete.
 */
#include "base/block_pool.h"

#include <new>

namespace quib {
namespace {

// The free list of a size: sizes 1..16 share list 0, 17..32 list 1, and so on; 0 counts as 1.
size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / BlockPool::kGranule; }
size_t ClassSize(size_t size_class) { return (size_class + 1) * BlockPool::kGranule; }

}  // namespace

BlockPool::Source BlockPool::DefaultSource() {
  return ChunkArena::Available() && !ChunkArena::PoisonsFreeSpace() ? Source::kChunks
                                                                    : Source::kSystem;
}

BlockPool::BlockPool(Source source)
    : source_(ChunkArena::Available() ? source : Source::kSystem) {}

void* BlockPool::allocate(size_t size) {
  if (!pooled(size)) {
    void* block = ::operator new(size);
    ++blocks_in_use_;
    return block;
  }
  const size_t size_class = ClassOf(size);
  // A 40-byte request gives class 39/16 = 2 and a 48-byte block.
  const size_t class_size = ClassSize(size_class);
  void* block;
  if (FreeBlock* head = free_lists_[size_class]) {
    // The link word was poisoned on release; unpoison it before reading next.
    ChunkArena::Unpoison(head, sizeof(FreeBlock));
    free_lists_[size_class] = head->next;
    block = head;
  } else {
    block = arena_.carve(class_size);
    if (!block) throw std::bad_alloc();
  }
  // The slack past the request stays poisoned in a sanitizer build.
  ChunkArena::Poison(block, class_size);
  ChunkArena::Unpoison(block, size);
  ++blocks_in_use_;
  return block;
}

void BlockPool::release(void* block, size_t size) noexcept {
  if (!block) return;
  // Counted before the branch, so pooled and system blocks are both tracked.
  --blocks_in_use_;
  if (!pooled(size)) {
    ::operator delete(block);
    return;
  }
  const size_t size_class = ClassOf(size);
  ChunkArena::Unpoison(block, sizeof(FreeBlock));
  auto* entry = static_cast<FreeBlock*>(block);
  entry->next = free_lists_[size_class];
  free_lists_[size_class] = entry;
  // The whole class slot, link included, stays poisoned while the block is free.
  ChunkArena::Poison(block, ClassSize(size_class));
}

}  // namespace quib
