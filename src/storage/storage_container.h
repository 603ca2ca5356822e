// The base of every data container: directories, pack archives and ZIP archives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "storage/file_buffer.h"

namespace quib {

struct FileInfo {
  int32_t size = 0;  // bytes; -1 for a directory
};

// Search results: last path component of each match -> its info, names compared byte-wise.
// A name already present is never replaced, so the first container in search order wins.
using SearchResults = std::map<std::string, FileInfo, std::less<>>;

class StorageContainer {
 public:
  StorageContainer() = default;
  StorageContainer(const StorageContainer&) = delete;
  StorageContainer& operator=(const StorageContainer&) = delete;
  virtual ~StorageContainer() = default;

  virtual bool Stat(std::string_view name, FileInfo& info);
  // Adds matches of pattern (its last component may hold "*" and "?"); returns how many.
  virtual int Search(std::string_view pattern, SearchResults& results, bool want_files,
                     bool want_directories);
  bool Exists(std::string_view name);
  // The whole file (descrambled by directory and pack containers), or a null buffer when
  // the container does not have it.
  virtual FileBuffer Load(std::string_view name);
  virtual bool IsFileSystem() const { return false; }
};

}  // namespace quib
