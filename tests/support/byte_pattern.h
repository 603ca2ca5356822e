// A byte pattern that depends on a seed and the offset: tests of allocators fill a block with it
// and check later that the block kept its contents.
#pragma once

#include <cstddef>

namespace quib {

inline void FillPattern(void* block, size_t size, unsigned seed) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed * 131 + i * 7);
}

inline bool HoldsPattern(const void* block, size_t size, unsigned seed) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<unsigned char>(seed * 131 + i * 7)) return false;
  }
  return true;
}

}  // namespace quib
