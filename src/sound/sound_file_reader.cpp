/*
 * Gives the streams one byte position over a sound file, held either as an open disk file read on
 * demand or as a whole copy in memory, so that Read and Seek work the same for both.
 */
#include "sound/sound_file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace quib {

std::unique_ptr<SoundFileReader> SoundFileReader::Open(std::string_view path) {
  auto reader = std::make_unique<SoundFileReader>();
  Storage& storage = TheStorage();
  // A file that can be opened directly stays open and takes its size from fstat; a failed fstat or
  // a negative size gives null.
  if (FilePtr file = storage.TryOpenFileDirectly(path)) {
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0 || info.st_size < 0) return nullptr;
    reader->size_ = static_cast<size_t>(info.st_size);
    reader->file_ = std::move(file);
    return reader;
  }
  FileBuffer memory = storage.LoadFile(path, false);
  if (!memory) return nullptr;
  reader->size_ = memory.size;
  reader->memory_ = std::move(memory);
  return reader;
}

size_t SoundFileReader::Read(void* destination, size_t size) {
  // Clamped to the bytes left. For example, with size_ 100 and position_ 90, a request for 32
  // copies 10, and a request at the end returns 0.
  size = std::min(size, size_ - position_);
  if (size == 0) return 0;
  size_t count = size;
  if (file_) {
    count = std::fread(destination, 1, size, file_.get());
  } else {
    std::memcpy(destination, memory_.data.get() + position_, size);
  }
  // Advances by what fread actually delivered, which may be less than requested.
  position_ += count;
  return count;
}

bool SoundFileReader::Seek(size_t position) {
  position = std::min(position, size_);
  if (file_ && std::fseek(file_.get(), static_cast<long>(position), SEEK_SET) != 0) return false;
  position_ = position;
  return true;
}

}  // namespace quib
