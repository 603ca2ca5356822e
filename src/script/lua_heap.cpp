#include "script/lua_heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#define QUIB_LUA_HEAP_CHUNKS 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUIB_LUA_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIB_LUA_HEAP_ASAN 1
#endif
#endif

#ifdef QUIB_LUA_HEAP_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace quib {
namespace {

using lua_heap::ClassOf;
using lua_heap::ClassSize;
using lua_heap::kMaxSmallSize;

// Marks bytes the heap holds but Lua does not own (free blocks, unused chunk space, the slack
// of a class beyond the request), and gives them back when Lua owns them again.
void Poison([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#ifdef QUIB_LUA_HEAP_ASAN
  ASAN_POISON_MEMORY_REGION(start, size);
#endif
}

void Unpoison([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#ifdef QUIB_LUA_HEAP_ASAN
  ASAN_UNPOISON_MEMORY_REGION(start, size);
#endif
}

// A block of class_size bytes of which Lua owns the first size.
void Expose(void* block, size_t size, size_t class_size) {
  Poison(block, class_size);
  Unpoison(block, size);
}

}  // namespace

LuaHeap::Source LuaHeap::DefaultSource() {
#if defined(QUIB_LUA_HEAP_CHUNKS) && !defined(QUIB_LUA_HEAP_ASAN)
  return Source::kChunks;
#else
  return Source::kSystem;
#endif
}

bool LuaHeap::PoisonsFreeSpace() {
#ifdef QUIB_LUA_HEAP_ASAN
  return true;
#else
  return false;
#endif
}

LuaHeap::LuaHeap(Source source) : source_(source) {
#ifndef QUIB_LUA_HEAP_CHUNKS
  source_ = Source::kSystem;
#endif
}

LuaHeap::~LuaHeap() {
#ifdef QUIB_LUA_HEAP_CHUNKS
  for (void* chunk : chunks_) {
    // The address range may be mapped again by anyone: it must not stay poisoned.
    Unpoison(chunk, kChunkSize);
    munmap(chunk, kChunkSize);
  }
#endif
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
    block = carve(class_size);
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

void* LuaHeap::carve(size_t bytes) {
  if (static_cast<size_t>(bump_end_ - bump_) < bytes) {
    // The rest of the current chunk (less than one block) stays unused.
    if (!mapChunk()) return nullptr;
  }
  void* block = bump_;
  bump_ += bytes;
  return block;
}

bool LuaHeap::mapChunk() {
#ifdef QUIB_LUA_HEAP_CHUNKS
  if (max_chunks_ != 0 && chunks_.size() >= max_chunks_) return false;
  // Twice the size, so that an aligned chunk lies inside; the rest is unmapped at once.
  size_t span = 2 * kChunkSize;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kChunkSize - 1) & ~(uintptr_t{kChunkSize} - 1);
  size_t head = aligned - start;
  if (head != 0) munmap(mapped, head);
  size_t tail = span - head - kChunkSize;
  if (tail != 0) munmap(reinterpret_cast<char*>(aligned + kChunkSize), tail);
  char* chunk = reinterpret_cast<char*>(aligned);
  // Called from inside Lua, so no exception may leave here.
  try {
    chunks_.push_back(chunk);
  } catch (...) {
    munmap(chunk, kChunkSize);
    return false;
  }
  // Only advice: where transparent huge pages are off or unknown the chunk keeps small pages.
  madvise(chunk, kChunkSize, MADV_HUGEPAGE);
  Poison(chunk, kChunkSize);
  bump_ = chunk;
  bump_end_ = chunk + kChunkSize;
  return true;
#else
  return false;
#endif
}

}  // namespace quib
