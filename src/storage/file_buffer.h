// A whole file read into memory, owned by whoever holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quib {

// The data is followed by one zero byte that is not counted in size, so text parsers may
// rely on a terminator. An empty file is a non-null buffer of size 0.
struct FileBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;

  explicit operator bool() const { return data != nullptr; }
  std::string_view text() const {
    return data ? std::string_view(reinterpret_cast<const char*>(data.get()), size)
                : std::string_view();
  }

  // A buffer of size bytes (contents unspecified) plus the terminating zero byte.
  static FileBuffer Allocate(size_t size) {
    FileBuffer buffer;
    buffer.data = std::make_unique_for_overwrite<uint8_t[]>(size + 1);
    buffer.data[size] = 0;
    buffer.size = size;
    return buffer;
  }
};

}  // namespace quib
