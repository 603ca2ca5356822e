// Placeholder until the archive readers land: every archive mount is skipped with a log line.
#include "storage/archive_containers.h"

#include "diag/log.h"

namespace quib {

std::unique_ptr<StorageContainer> OpenPackContainer(const std::string& path) {
  LogPrintf("Storage: pack archives are not supported yet, skipping %s.", path.c_str());
  return nullptr;
}

std::unique_ptr<StorageContainer> OpenZipContainer(const std::string& path, const std::string&) {
  LogPrintf("Storage: ZIP archives are not supported yet, skipping %s.", path.c_str());
  return nullptr;
}

}  // namespace quib
