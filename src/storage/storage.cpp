/*
 * Holds the engine's containers and routes each file request through them in mount order. Start
 * must run first: it fixes base_path_, against which later relative mounts resolve, and the user
 * data root that AddUserContainer needs. IsUsableName checks every name or pattern before any
 * container sees it. writable_ points at a container owned by containers_, which is why Shutdown
 * clears the pointer before destroying the list.
 */
#include "storage/storage.h"

#include "diag/log.h"
#include "platform/user_dirs.h"
#include "quib/build_settings.h"
#include "storage/archive_containers.h"
#include "storage/file_system_container.h"
#include "storage/os_files.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

// Names from scripts and data files must stay inside the containers. Checked once here so a
// refused name is logged once, not by every directory container.
bool IsUsableName(std::string_view name, const char* operation) {
  // The confinement check runs on the converted name, which is also the one logged.
  std::string relative = ToContainerName(name);
  if (IsConfinedName(relative)) return true;
  LogPrintf("Storage: %s - refused the name \"%s\", which leads out of the containers", operation,
            relative.c_str());
  return false;
}

// A mount path made absolute: a relative one is taken against the working directory.
std::string MountPath(std::string_view path, const std::string& base_path) {
  // With an empty base_path_ (Start not run, or the working directory unknown), AbsolutePath
  // resolves the path against the working directory.
  if (IsAbsoluteMountPath(path) || base_path.empty()) return AbsolutePath(path);
  return AbsolutePath(base_path + "/" + std::string(path));
}

}  // namespace

Storage::Storage() = default;
Storage::~Storage() = default;

void Storage::Start() {
  base_path_ = AbsolutePath("");
  auto base = std::make_unique<FileSystemContainer>();
  // The base container is read-only and kept apart from containers_, so LoadFile and Exists never
  // reach it. It stays null when opening fails.
  if (base->Open(base_path_, false)) base_ = std::move(base);
  user_root_ = NormalizePath(UserDataRoot());
  if (user_root_.empty()) QUIB_ERROR("Storage: can't find the default place to write data");
}

FileBuffer Storage::LoadFile(std::string_view name, bool must_exist) {
  if (IsUsableName(name, "LoadFile")) {
    for (const auto& container : containers_) {
      // The first non-null buffer wins, so earlier mounts shadow later ones.
      if (FileBuffer buffer = container->Load(name)) return buffer;
    }
  }
  // A refused name also ends up here and, with must_exist, is reported as not found.
  if (must_exist) {
    QUIB_ERROR("Storage: LoadFile - file not found: %s", std::string(name).c_str());
  }
  return FileBuffer();
}

FilePtr Storage::OpenFileDirectly(std::string_view name) {
  if (FilePtr file = TryOpenFileDirectly(name)) return file;
  QUIB_ERROR("Storage: OpenFileDirectly - file not found: %s", std::string(name).c_str());
}

FilePtr Storage::TryOpenFileDirectly(std::string_view name) {
  if (!IsUsableName(name, "OpenFileDirectly")) return nullptr;
  for (const auto& container : containers_) {
    // Archive containers are skipped even when they hold name. The static_cast relies on
    // IsFileSystem being true only for FileSystemContainer.
    if (!container->IsFileSystem() || !container->Exists(name)) continue;
    return static_cast<FileSystemContainer*>(container.get())->OpenFile(name, false);
  }
  return nullptr;
}

bool Storage::Exists(std::string_view name, FileInfo* info) {
  if (!IsUsableName(name, "Exists")) return false;
  for (const auto& container : containers_) {
    FileInfo found;
    if (container->Stat(name, found)) {
      // info is written only on success; otherwise it keeps its value.
      if (info) *info = found;
      return true;
    }
  }
  return false;
}

int Storage::SearchAll(std::string_view pattern, SearchResults& results, bool want_files,
                       bool want_directories) {
  if (!IsUsableName(pattern, "SearchAll")) return 0;
  int added = 0;
  for (const auto& container : containers_) {
    // All containers share results, so a name found earlier is not counted again by a later
    // container.
    added += container->Search(pattern, results, want_files, want_directories);
  }
  return added;
}

bool Storage::AddFileSystemContainer(std::string_view path, bool make_writable) {
  auto container = std::make_unique<FileSystemContainer>();
  if (!container->Open(MountPath(path, base_path_), make_writable)) return false;
  // A later writable mount takes over as the target of writes, and the earlier one stays in the
  // search list.
  if (make_writable) writable_ = container.get();
  containers_.push_back(std::move(container));
  return true;
}

bool Storage::AddPackContainer(std::string_view path) {
  std::unique_ptr<StorageContainer> container = OpenPackContainer(MountPath(path, base_path_));
  if (!container) return false;
  containers_.push_back(std::move(container));
  return true;
}

bool Storage::AddZipContainer(std::string_view path) {
  std::unique_ptr<StorageContainer> container =
      OpenZipContainer(MountPath(path, base_path_), build_settings::kZipPassword);
  if (!container) return false;
  containers_.push_back(std::move(container));
  return true;
}

void Storage::AddContainer(std::unique_ptr<StorageContainer> container) {
  containers_.push_back(std::move(container));
}

bool Storage::AddUserContainer(std::string_view sub_path) {
  if (user_root_.empty()) {
    LogPrintf("Storage: no user data folder is known, can't mount %s",
              std::string(sub_path).c_str());
    return false;
  }
  // The user folder is mounted writable and joins the end of the list like any other mount.
  return AddFileSystemContainer(user_root_ + "/" + std::string(sub_path), true);
}

std::string Storage::WritablePath(std::string_view name) const {
  // Root and name are joined without adding a separator.
  return writable_ ? writable_->root() + std::string(name) : std::string(name);
}

void Storage::Shutdown() {
  // Cleared first so writable_ never points into a destroyed container.
  writable_ = nullptr;
  containers_.clear();
  base_.reset();
}

Storage& TheStorage() {
  // Built on first use; C++ runs that initialisation once even when first calls come at the same
  // time, and the instance is destroyed at program exit.
  static Storage storage;
  return storage;
}

}  // namespace quib
