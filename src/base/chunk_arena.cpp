#include "base/chunk_arena.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#define QUIB_CHUNK_ARENA_CHUNKS 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUIB_CHUNK_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIB_CHUNK_ARENA_ASAN 1
#endif
#endif

#ifdef QUIB_CHUNK_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace quib {

bool ChunkArena::Available() {
#ifdef QUIB_CHUNK_ARENA_CHUNKS
  return true;
#else
  return false;
#endif
}

bool ChunkArena::PoisonsFreeSpace() {
#ifdef QUIB_CHUNK_ARENA_ASAN
  return true;
#else
  return false;
#endif
}

void ChunkArena::Poison([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#ifdef QUIB_CHUNK_ARENA_ASAN
  ASAN_POISON_MEMORY_REGION(start, size);
#endif
}

void ChunkArena::Unpoison([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#ifdef QUIB_CHUNK_ARENA_ASAN
  ASAN_UNPOISON_MEMORY_REGION(start, size);
#endif
}

ChunkArena::~ChunkArena() {
  for (void* chunk : chunks_) UnmapChunks(chunk, kChunkSize);
}

void* ChunkArena::carve(size_t bytes) {
  if (bytes > kChunkSize) return nullptr;
  if (static_cast<size_t>(bump_end_ - bump_) < bytes) {
    // The rest of the current chunk (less than one block) stays unused.
    if (!mapChunk()) return nullptr;
  }
  void* block = bump_;
  bump_ += bytes;
  return block;
}

void* ChunkArena::MapChunks([[maybe_unused]] size_t bytes) {
#ifdef QUIB_CHUNK_ARENA_CHUNKS
  // A chunk more than asked for, so that an aligned range lies inside; the rest is unmapped
  // at once.
  size_t span = bytes + kChunkSize;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kChunkSize - 1) & ~(uintptr_t{kChunkSize} - 1);
  size_t head = aligned - start;
  if (head != 0) munmap(mapped, head);
  size_t tail = span - head - bytes;
  if (tail != 0) munmap(reinterpret_cast<char*>(aligned + bytes), tail);
  // Only advice: where transparent huge pages are off or unknown the range keeps small pages.
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
#else
  return nullptr;
#endif
}

void ChunkArena::UnmapChunks([[maybe_unused]] void* start, [[maybe_unused]] size_t bytes) {
#ifdef QUIB_CHUNK_ARENA_CHUNKS
  // The address range may be mapped again by anyone: it must not stay poisoned.
  Unpoison(start, bytes);
  munmap(start, bytes);
#endif
}

bool ChunkArena::mapChunk() {
  if (max_chunks_ != 0 && chunks_.size() >= max_chunks_) return false;
  char* chunk = static_cast<char*>(MapChunks(kChunkSize));
  if (!chunk) return false;
  // Allocators call this from inside Lua or from operator new: no exception may leave here.
  try {
    chunks_.push_back(chunk);
  } catch (...) {
    UnmapChunks(chunk, kChunkSize);
    return false;
  }
  Poison(chunk, kChunkSize);
  bump_ = chunk;
  bump_end_ = chunk + kChunkSize;
  return true;
}

}  // namespace quib
