/*
 * Creates a pack or ZIP container, opens it at the given path, and returns it only when Open
 * succeeds. On failure the container is destroyed and null is returned.
 */
#include "storage/archive_containers.h"

#include "storage/pack_container.h"
#include "storage/zip_container.h"

namespace quib {

std::unique_ptr<StorageContainer> OpenPackContainer(const std::string& path) {
  auto container = std::make_unique<PackContainer>();
  if (!container->Open(path)) return nullptr;
  return container;
}

std::unique_ptr<StorageContainer> OpenZipContainer(const std::string& path,
                                                   const std::string& password) {
  auto container = std::make_unique<ZipContainer>();
  if (!container->Open(path, password)) return nullptr;
  return container;
}

}  // namespace quib
