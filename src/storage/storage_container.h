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

// The largest file one load brings into memory (the README lists it with the engine's other
// limits). A file or archive entry that is larger is refused before anything is allocated,
// however small the archive that claims it.
inline constexpr uint64_t kMaxLoadedFileSize = uint64_t{256} << 20;

// A buffer for a file of size bytes that a container is loading: fatal, naming the file,
// when size is past kMaxLoadedFileSize or memory runs short. who prefixes the message
// ("Storage:Zip").
FileBuffer AllocateLoadedFile(uint64_t size, const char* who, const char* name);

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
