// Input of a video clip: an abstract byte source and the file-backed one the engine uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quib {

class TheoraDataSource {
 public:
  virtual ~TheoraDataSource() = default;
  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int read(void* buffer, int count) = 0;
  virtual std::string description() = 0;
  // Moves to an absolute byte position.
  virtual void seek(uint64_t position) = 0;
  virtual uint64_t size() = 0;
  virtual uint64_t tell() = 0;
};

// A file stream opened for binary reading; the source owns it and closes it.
class TheoraFileSource : public TheoraDataSource {
 public:
  TheoraFileSource(std::FILE* file, std::string name);
  ~TheoraFileSource() override;
  TheoraFileSource(const TheoraFileSource&) = delete;
  TheoraFileSource& operator=(const TheoraFileSource&) = delete;

  int read(void* buffer, int count) override;
  std::string description() override { return name_; }
  void seek(uint64_t position) override;
  uint64_t size() override { return size_; }
  uint64_t tell() override;

 private:
  std::FILE* file_;
  std::string name_;
  uint64_t size_ = 0;
};

}  // namespace quib
