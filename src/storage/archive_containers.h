// Mounting of pack (.pck) and ZIP (.pak) archives.
#pragma once

#include <memory>
#include <string>

#include "storage/storage_container.h"

namespace quib {

// Each opens the archive at an absolute path and returns the mounted container, or null
// after logging why it was skipped.
std::unique_ptr<StorageContainer> OpenPackContainer(const std::string& path);
std::unique_ptr<StorageContainer> OpenZipContainer(const std::string& path,
                                                   const std::string& password);

}  // namespace quib
