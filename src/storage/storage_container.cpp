/*
 * Gives containers a shared way to allocate a loading buffer and empty defaults, so a subclass
 * overrides only the calls its format supports.
 */
#include "storage/storage_container.h"

#include <new>

#include "diag/log.h"

namespace quib {

FileBuffer AllocateLoadedFile(uint64_t size, const char* who, const char* name) {
  // Checked before the cast, so a 64-bit size cannot be truncated into a small allocation; 256 MiB
  // fits in size_t.
  if (size > kMaxLoadedFileSize) {
    QUIB_ERROR("%s: Can't load %s - it is %llu bytes, more than the %llu bytes one loaded file "
               "may have", who, name, static_cast<unsigned long long>(size),
               static_cast<unsigned long long>(kMaxLoadedFileSize));
  }
  try {
    return FileBuffer::Allocate(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    QUIB_ERROR("%s: Can't allocate memory for %s", who, name);
  }
}

bool StorageContainer::Stat(std::string_view, FileInfo&) { return false; }

int StorageContainer::Search(std::string_view, SearchResults&, bool, bool) { return 0; }

// Built on Stat, so a subclass that overrides Stat gets Exists as well; the info found is
// discarded.
bool StorageContainer::Exists(std::string_view name) {
  FileInfo scratch;
  return Stat(name, scratch);
}

FileBuffer StorageContainer::Load(std::string_view) { return FileBuffer(); }

}  // namespace quib
