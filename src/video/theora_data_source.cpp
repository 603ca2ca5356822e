/*
 * Reads a video clip from a stdio file. The constructor finds the size by seeking to the end and
 * returns to the start, and after that reads, seeks and tells go straight to stdio. A null file
 * gives reads of 0, a size of 0 and a position of 0.
 */
#include "video/theora_data_source.h"

namespace quib {

TheoraFileSource::TheoraFileSource(std::FILE* file, std::string name)
    : file_(file), name_(std::move(name)) {
  if (!file_) return;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    long end = std::ftell(file_);
    // ftell gives -1 on failure, so a file whose size cannot be read keeps size 0.
    if (end > 0) size_ = static_cast<uint64_t>(end);
  }
  std::fseek(file_, 0, SEEK_SET);
}

TheoraFileSource::~TheoraFileSource() {
  if (file_) std::fclose(file_);
}

int TheoraFileSource::read(void* buffer, int count) {
  if (!file_ || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

void TheoraFileSource::seek(uint64_t position) {
  if (file_) std::fseek(file_, static_cast<long>(position), SEEK_SET);
}

uint64_t TheoraFileSource::tell() {
  if (!file_) return 0;
  long position = std::ftell(file_);
  // A failed ftell gives -1, which becomes position 0.
  return position > 0 ? static_cast<uint64_t>(position) : 0;
}

}  // namespace quib
