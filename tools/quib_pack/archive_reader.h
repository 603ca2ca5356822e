// Reads either archive kind for listing and unpacking, through the engine's own readers, so
// the tool sees an archive exactly as the engine does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "storage/file_buffer.h"

namespace quib {

struct ArchiveItem {
  std::string name;
  uint64_t size = 0;      // bytes the engine loads
  bool directory = false;  // a ZIP directory entry ("name/")
  std::string note;       // "scrambled", "encrypted" or empty
  size_t position = 0;    // index in the reader's own table
};

class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;
  virtual std::vector<ArchiveItem> items() const = 0;
  // The item's content as the engine loads it: a pack entry descrambled, a ZIP entry
  // decrypted (fatal engine errors throw ErrorException).
  virtual FileBuffer load(const ArchiveItem& item) = 0;
};

// A ZIP archive (by its signature) is read with the password, anything else as a pack.
// ToolError when the archive can't be mounted.
std::unique_ptr<ArchiveReader> OpenArchiveReader(const std::filesystem::path& path,
                                                 const std::string& zip_password);

}  // namespace quib
