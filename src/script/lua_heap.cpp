#include "script/lua_heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quib {
namespace {

using lua_heap::ClassOf;
using lua_heap::ClassSize;
using lua_heap::kMaxSmallSize;

// Bytes the heap holds but Lua does not own (free blocks, unused chunk space, the slack of a
// class beyond the request) are poisoned in a sanitizer build, and unpoisoned when Lua owns
// them again.
void Poison(void* start, size_t size) { ChunkArena::Poison(start, size); }
void Unpoison(void* start, size_t size) { ChunkArena::Unpoison(start, size); }

// A block of class_size bytes of which Lua owns the first size.
void Expose(void* block, size_t size, size_t class_size) {
  Poison(block, class_size);
  Unpoison(block, size);
}

}  // namespace

LuaHeap::Source LuaHeap::DefaultSource() {
  return ChunkArena::Available() && !ChunkArena::PoisonsFreeSpace() ? Source::kChunks
                                                                    : Source::kSystem;
}

bool LuaHeap::PoisonsFreeSpace() { return ChunkArena::PoisonsFreeSpace(); }

LuaHeap::LuaHeap(Source source) : source_(ChunkArena::Available() ? source : Source::kSystem) {}

LuaHeap::~LuaHeap() {
  for (const Mapping& mapping : mappings_) ChunkArena::UnmapChunks(mapping.start, mapping.bytes);
}

void* LuaHeap::Allocate(void* heap, void* block, size_t old_size, size_t new_size) {
  return static_cast<LuaHeap*>(heap)->reallocate(block, old_size, new_size);
}

void* LuaHeap::reallocate(void* block, size_t old_size, size_t new_size) {
  if (!block) old_size = 0;
  if (limit_ != 0 && new_size > old_size && in_use_ - old_size + new_size > limit_) {
    return nullptr;
  }
  if (source_ == Source::kSystem) return reallocateSystem(block, old_size, new_size);
  Mapping* mapping = block && !mappings_.empty() ? findMapping(block) : nullptr;
  if (mapping || new_size >= kMinMappedSize) {
    return reallocateMapped(block, old_size, new_size, mapping ? mapping->bytes : 0);
  }

  bool old_small = old_size <= kMaxSmallSize;
  bool new_small = new_size <= kMaxSmallSize;
  void* result = nullptr;
  if (new_size == 0) {
    if (block) {
      if (old_small) {
        freeSmall(block, old_size);
      } else {
        std::free(block);
      }
    }
    in_use_ -= old_size;
    return nullptr;
  }
  if (!block) {
    result = new_small ? allocateSmall(ClassOf(new_size), new_size) : std::malloc(new_size);
    if (!result) return nullptr;
  } else if (old_small && new_small && ClassOf(old_size) == ClassOf(new_size)) {
    Expose(block, new_size, ClassSize(ClassOf(new_size)));
    result = block;
  } else if (!old_small && !new_small) {
    result = std::realloc(block, new_size);
    if (!result) {
      if (new_size > old_size) return nullptr;
      result = block;  // a shrink never fails (see below)
    }
  } else {
    result = new_small ? allocateSmall(ClassOf(new_size), new_size) : std::malloc(new_size);
    if (result) {
      std::memcpy(result, block, std::min(old_size, new_size));
      if (old_small) {
        freeSmall(block, old_size);
      } else {
        std::free(block);
      }
    } else if (new_size > old_size) {
      return nullptr;
    } else {
      // Lua counts on a shrink never failing (it shrinks inside the collector). With no room
      // for the smaller block, the block stays where it is: it holds more than Lua asked
      // for, and from now on it is known by its new size, so it ends on the free list of the
      // smaller class, which it serves just as well. A block from the C library that ends so
      // is not given back to it.
      result = block;
    }
  }
  in_use_ = in_use_ - old_size + new_size;
  return result;
}

LuaHeap::Mapping* LuaHeap::findMapping(const void* block) {
  // A mapping starts on a chunk boundary: a block anywhere else is not one.
  if (reinterpret_cast<uintptr_t>(block) % kChunkSize != 0) return nullptr;
  for (Mapping& mapping : mappings_) {
    if (mapping.start == block) return &mapping;
  }
  return nullptr;
}

void* LuaHeap::mapBlock(size_t size) {
  const size_t bytes = ChunkArena::WholeChunks(size);
  void* block = ChunkArena::MapChunks(bytes);
  if (!block) return nullptr;
  // Called from inside Lua, so no exception may leave here.
  try {
    mappings_.push_back({block, bytes});
  } catch (...) {
    ChunkArena::UnmapChunks(block, bytes);
    return nullptr;
  }
  return block;
}

void LuaHeap::release(void* block, size_t size) {
  if (Mapping* mapping = findMapping(block)) {
    ChunkArena::UnmapChunks(block, mapping->bytes);
    *mapping = mappings_.back();
    mappings_.pop_back();
    return;
  }
  if (size <= kMaxSmallSize) {
    freeSmall(block, size);
  } else {
    std::free(block);
  }
}

void* LuaHeap::reallocateMapped(void* block, size_t old_size, size_t new_size,
                                size_t mapped_bytes) {
  if (new_size == 0) {
    release(block, old_size);
    in_use_ -= old_size;
    return nullptr;
  }
  if (new_size >= kMinMappedSize && new_size <= mapped_bytes) {
    in_use_ = in_use_ - old_size + new_size;
    return block;
  }
  void* result = new_size >= kMinMappedSize ? mapBlock(new_size) : nullptr;
  if (!result) {
    result = new_size <= kMaxSmallSize ? allocateSmall(ClassOf(new_size), new_size)
                                       : std::malloc(new_size);
  }
  if (!result) {
    if (!block || new_size > old_size) return nullptr;
    // A shrink never fails (see reallocate): the block stays where it is, known by its new
    // size, or by its address while it is in a mapping of its own.
    in_use_ = in_use_ - old_size + new_size;
    return block;
  }
  if (block) {
    std::memcpy(result, block, std::min(old_size, new_size));
    release(block, old_size);
  }
  in_use_ = in_use_ - old_size + new_size;
  return result;
}

void* LuaHeap::reallocateSystem(void* block, size_t old_size, size_t new_size) {
  if (new_size == 0) {
    std::free(block);
    in_use_ -= old_size;
    return nullptr;
  }
  void* result = std::realloc(block, new_size);
  if (!result) {
    if (!block || new_size > old_size) return nullptr;
    result = block;  // a shrink never fails
  }
  in_use_ = in_use_ - old_size + new_size;
  return result;
}

void* LuaHeap::allocateSmall(size_t size_class, size_t size) {
  size_t class_size = ClassSize(size_class);
  FreeBlock* head = free_lists_[size_class];
  void* block;
  if (head) {
    Unpoison(head, sizeof(FreeBlock));
    free_lists_[size_class] = head->next;
    block = head;
  } else {
    block = arena_.carve(class_size);
    if (!block) return nullptr;
  }
  Expose(block, size, class_size);
  return block;
}

void LuaHeap::freeSmall(void* block, size_t size) {
  size_t size_class = ClassOf(size);
  Unpoison(block, sizeof(FreeBlock));
  FreeBlock* entry = static_cast<FreeBlock*>(block);
  entry->next = free_lists_[size_class];
  free_lists_[size_class] = entry;
  Poison(block, ClassSize(size_class));
}

}  // namespace quib
