// Storage that one thread appends to while another reads the elements already handed over:
// elements live in fixed-size chunks and never move, and the chunk table never grows, so an
// append touches nothing a reader of earlier elements reads.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace quib::cpu {

template <class T, size_t kChunkSize = 1024, size_t kChunks = 64>
class ChunkedStore {
 public:
  static constexpr size_t kCapacity = kChunkSize * kChunks;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return chunks_[i / kChunkSize][i % kChunkSize]; }
  const T& operator[](size_t i) const { return chunks_[i / kChunkSize][i % kChunkSize]; }

  // The caller keeps the size below kCapacity.
  void push_back(T value) {
    std::unique_ptr<T[]>& chunk = chunks_[size_ / kChunkSize];
    if (!chunk) chunk = std::make_unique<T[]>(kChunkSize);
    chunk[size_ % kChunkSize] = std::move(value);
    ++size_;
  }
  // Appends an element and returns it for the caller to fill: it keeps what it last held, so
  // that buffers in it are reused.
  T& append() {
    std::unique_ptr<T[]>& chunk = chunks_[size_ / kChunkSize];
    if (!chunk) chunk = std::make_unique<T[]>(kChunkSize);
    T& slot = chunk[size_ % kChunkSize];
    ++size_;
    return slot;
  }
  // Chunks stay allocated for the next use; elements keep their values until overwritten.
  void clear() { size_ = 0; }

 private:
  std::array<std::unique_ptr<T[]>, kChunks> chunks_;
  size_t size_ = 0;
};

}  // namespace quib::cpu
