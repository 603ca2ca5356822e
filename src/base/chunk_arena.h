// ChunkArena: memory for the engine's own allocators (the Lua heap, the pool of scene nodes),
// cut from one bump region in chunks of 2 MB, aligned to 2 MB and advised for transparent huge
// pages, so the kernel can back a chunk with one huge page and one fault instead of one fault
// per 4 KB page. Where huge pages are off or the advice fails, the chunks are ordinary memory
// and everything works the same, only with more faults.
//
// The arena only hands space out; the allocator on top keeps its own free lists. Destroying the
// arena unmaps every chunk. Chunks exist on Linux only; elsewhere carve always fails and the
// allocators on top use the C library (see Available).
//
// In a build with AddressSanitizer the space not yet handed out is poisoned, and Poison and
// Unpoison let the allocators on top mark their free blocks the same way, so a use after free
// or an overrun into them is reported.
//
// Not thread-safe: each arena belongs to one allocator on one thread.
#pragma once

#include <cstddef>
#include <vector>

namespace quib {

class ChunkArena {
 public:
  static constexpr size_t kChunkSize = size_t{2} << 20;

  ChunkArena() = default;
  ~ChunkArena();
  ChunkArena(const ChunkArena&) = delete;
  ChunkArena& operator=(const ChunkArena&) = delete;

  // Whether this system has chunks at all.
  static bool Available();
  // True in a build with AddressSanitizer, where space not handed out is poisoned.
  static bool PoisonsFreeSpace();
  // Marks bytes the caller holds but nobody may touch (a free block, slack past a request),
  // and gives them back. Nothing without AddressSanitizer.
  static void Poison(void* start, size_t size);
  static void Unpoison(void* start, size_t size);

  // A mapping of its own for one large block: bytes (a multiple of kChunkSize) aligned to
  // kChunkSize and advised for huge pages, not poisoned. Null when the system has no memory
  // left or no chunks. Never throws.
  static void* MapChunks(size_t bytes);
  // Gives back what MapChunks answered, with the same bytes.
  static void UnmapChunks(void* start, size_t bytes);
  // size rounded up to whole chunks.
  static size_t WholeChunks(size_t size) { return (size + kChunkSize - 1) / kChunkSize * kChunkSize; }

  // bytes (a multiple of the caller's alignment, at most kChunkSize) from the bump region,
  // aligned as the previous carves left it (chunks start 2 MB aligned); the space comes
  // poisoned. Null when no further chunk can be mapped. Never throws.
  void* carve(size_t bytes);

  // No more than count chunks are mapped (0: no limit), as if the system had no more memory.
  // The engine sets none; tests do.
  void setMaxChunks(size_t count) { max_chunks_ = count; }
  // Bytes of chunks mapped so far.
  size_t chunkBytes() const { return chunks_.size() * kChunkSize; }

 private:
  bool mapChunk();

  size_t max_chunks_ = 0;
  char* bump_ = nullptr;
  char* bump_end_ = nullptr;
  std::vector<void*> chunks_;
};

}  // namespace quib
