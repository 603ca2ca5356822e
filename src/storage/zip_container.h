// ZIP archives (".pak"), read through libzip. The container keeps only the archive's path and
// password: every operation opens the archive, walks its central directory and closes it.
// A requested name is a pattern of the archive name matcher (archive_name_match.h), tried
// against each entry in directory order; the first entry it accepts is the one meant.
// Entries read as stored: a ZIP container never descrambles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storage_container.h"

namespace quib {

struct ZipEntry {
  uint64_t index = 0;  // position in the central directory
  std::string name;
  uint64_t size = 0;  // uncompressed
  bool encrypted = false;
};

class ZipContainer : public StorageContainer {
 public:
  ZipContainer() = default;

  // Checks that the archive opens, then remembers path and password (empty: none). Entries
  // of 2 GiB or more are logged here and ignored by every lookup.
  bool Open(const std::string& path, const std::string& password);

  bool Stat(std::string_view name, FileInfo& info) override;
  int Search(std::string_view pattern, SearchResults& results, bool want_files,
             bool want_directories) override;
  // The first accepted entry decrypted with the password and read to its end, so that its
  // size and CRC are checked. An entry that can't be opened, read or checked is fatal.
  FileBuffer Load(std::string_view name) override;
  bool IsFileSystem() const override { return false; }

  // Every entry in directory order, for tools that list or unpack an archive.
  std::vector<ZipEntry> entries() const;
  // The entry's content as Load returns it (same checks, same fatal errors).
  FileBuffer loadEntry(const ZipEntry& entry) const;

 private:
  std::string path_;
  std::string password_;
};

}  // namespace quib
