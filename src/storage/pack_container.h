// The engine's pack archive (".pck"): a table of entries read once at mount, sorted by name,
// followed by the entries' stored data. All integers are unsigned 32-bit little-endian:
//
//   reserved (4) | entry count N (4) | N x [name length L (4) | stored size S (4) |
//   data offset from the start of the archive (4) | name (L bytes, no terminator)] | data
//
// Names are full relative paths with "/" separators, matched exactly and case-sensitively,
// and sorted in ascending order of their bytes taken as unsigned values (a prefix first):
// lookups are a binary search. An entry whose stored data begins with the scramble marker
// is descrambled on load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storage_container.h"

namespace quib {

struct PackEntry {
  std::string name;
  uint32_t stored_size = 0;  // bytes in the archive, marker included
  uint32_t offset = 0;
  bool scrambled = false;
  int32_t size = 0;  // what Load returns: stored_size, less the two marker bytes if scrambled
};

class PackContainer : public StorageContainer {
 public:
  PackContainer() = default;
  ~PackContainer() override;

  // Opens the archive and reads its table. Entries whose name or data do not fit the file,
  // or whose size is 2 GiB or more, are left out with a log line; a table that runs past
  // the end of the file fails the mount. Names out of order are warned about: lookups then
  // miss some entries. The file stays open for the container's life.
  bool Open(const std::string& path);

  bool Stat(std::string_view name, FileInfo& info) override;
  int Search(std::string_view pattern, SearchResults& results, bool want_files,
             bool want_directories) override;
  FileBuffer Load(std::string_view name) override;
  bool IsFileSystem() const override { return false; }

  // The table in archive order, for tools that list or unpack an archive.
  const std::vector<PackEntry>& entries() const { return entries_; }
  // The entry's content as Load returns it. A short read is fatal.
  FileBuffer loadEntry(const PackEntry& entry);

 private:
  const PackEntry* findEntry(std::string_view name) const;
  bool readTable(uint64_t file_size);
  void warnIfUnsorted() const;

  int fd_ = -1;
  std::string path_;
  std::vector<PackEntry> entries_;
};

}  // namespace quib
