// Byte access to one sound file for the streams.
//
// A file that a directory container holds is read straight from the disk, piece by piece.
// A file that only an archive holds (packed, zipped or scrambled) cannot be opened that way,
// so it is read whole into memory through Storage and played from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "storage/file_buffer.h"
#include "storage/storage.h"

namespace quib {

class SoundFileReader {
 public:
  // The reader of path, or null when no container has the file.
  static std::unique_ptr<SoundFileReader> Open(std::string_view path);

  // Copies up to size bytes from the current position; returns the count.
  size_t Read(void* destination, size_t size);
  // Moves to an absolute byte position (clamped to the end); false when the file refuses.
  bool Seek(size_t position);
  size_t Tell() const { return position_; }
  size_t Size() const { return size_; }

  // One of the two is set: the open disk file, or the whole file in memory.
  std::FILE* file() const { return file_.get(); }
  const uint8_t* memory() const { return memory_.data.get(); }

 private:
  FilePtr file_;
  FileBuffer memory_;
  size_t size_ = 0;
  size_t position_ = 0;
};

}  // namespace quib
