// Shared pieces of the parser fuzzers (one libFuzzer executable per parser, built with
// QUIB_FUZZ=ON in build-fuzz): inputs handed to the engine's real readers from memory, with
// the engine's fatal reports turned into ordinary rejections of the input.
//
// A fatal report (ReportError) throws ErrorException; that is how the engine refuses a bad
// file, so the fuzzers catch it. Anything else that escapes (another exception, a sanitizer
// report, a crash, a timeout or an allocation over the -malloc_limit_mb) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "diag/log.h"

namespace quib::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Runs body; a fatal engine error (the input was refused) is swallowed.
template <typename Body>
void Refusable(Body&& body) {
  try {
    body();
  } catch (const ErrorException&) {
  }
}

// Replaces every mounted container by one in-memory container holding files (name -> bytes).
// Loads through TheStorage() then read these bytes.
void MountFiles(std::map<std::string, std::string> files);

// The bytes as an anonymous in-memory file, for readers that insist on opening a path
// (archives). path() is "/proc/self/fd/N"; the file goes away with the object.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace quib::fuzz
