#include "storage/storage_container.h"

namespace quib {

bool StorageContainer::Stat(std::string_view, FileInfo&) { return false; }

int StorageContainer::Search(std::string_view, SearchResults&, bool, bool) { return 0; }

bool StorageContainer::Exists(std::string_view name) {
  FileInfo scratch;
  return Stat(name, scratch);
}

FileBuffer StorageContainer::Load(std::string_view) { return FileBuffer(); }

}  // namespace quib
