// Whole-file reading and writing for quib-pack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quib {

// Files the engine can load are smaller than 2 GiB; bigger ones are refused.
inline constexpr uint64_t kLargestFile = 0x7FFFFFFF;

// The file's bytes; ToolError when it can't be read or is 2 GiB or larger.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Writes through a temporary file beside path and renames it into place, so a failed run
// never leaves a half-written output behind.
class AtomicOutput {
 public:
  explicit AtomicOutput(std::filesystem::path path);
  ~AtomicOutput();  // removes the temporary file unless commit() succeeded
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  void write(const void* data, size_t size);
  void writeAt(uint64_t offset, const void* data, size_t size);
  uint64_t size() const { return size_; }
  void commit();

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

void WriteWholeFile(const std::filesystem::path& path, const uint8_t* data, size_t size);

// The path in UTF-8, as libzip takes file names on every system and as messages show them.
std::string Utf8Path(const std::filesystem::path& path);

std::string Quoted(const std::filesystem::path& path);

}  // namespace quib
