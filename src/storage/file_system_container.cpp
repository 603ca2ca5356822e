#include "storage/file_system_container.h"

#include <cstring>
#include <new>

#include "diag/log.h"
#include "storage/os_files.h"
#include "storage/scramble.h"
#include "storage/storage_path.h"

namespace quib {

bool FileSystemContainer::Open(std::string_view path, bool make_writable) {
  std::string directory = NormalizePath(path);
  if (make_writable) {
    for (size_t i = 1; i < directory.size(); ++i) {
      if (directory[i] == '/' && directory[i - 1] != ':') {
        CreateDirectoryPath(directory.substr(0, i));
      }
    }
    CreateDirectoryPath(directory);
  }
  FileInfo info;
  if (directory.empty() || !StatPath(directory, info)) {
    LogPrintf("Storage: Can't find directory %s, skipping FILE container.", directory.c_str());
    return false;
  }
  if (info.size != -1) {
    LogPrintf("Storage: %s is not a directory, skipping FILE container.", directory.c_str());
    return false;
  }
  root_ = directory + "/";
  LogPrintf("Storage: Adding FILE container %s", root_.c_str());
  return true;
}

std::optional<std::string> FileSystemContainer::pathOf(std::string_view name,
                                                       const char* operation) const {
  if (root_.empty()) return std::nullopt;
  std::string relative = ToContainerName(name);
  if (!IsConfinedName(relative)) {
    LogPrintf("Storage: %s - refused the name \"%s\", which leads out of %s", operation,
              relative.c_str(), root_.c_str());
    return std::nullopt;
  }
  if (!relative.empty() && relative.back() == '/') relative.pop_back();
  std::string path = root_ + relative;
  if (IsPathTooLong(path)) {
    LogPrintf("Storage: %s - path too long (%zu bytes): %.200s...", operation, path.size(),
              path.c_str());
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> FileSystemContainer::existingPathOf(std::string_view name,
                                                               const char* operation) const {
  std::optional<std::string> path = pathOf(name, operation);
  if (!path) return std::nullopt;
  std::string_view relative = std::string_view(*path).substr(root_.size());
  return FindPathIgnoringCase(root_, relative);
}

std::optional<std::string> FileSystemContainer::searchDirectoryOf(std::string_view pattern,
                                                                  const char* operation) const {
  std::string name = ToContainerName(pattern);
  // The last component is a pattern, not a name, but it must not lead anywhere either.
  if (!pathOf(name, operation)) return std::nullopt;
  std::string_view directory = DirectoryPart(name);
  if (directory.empty()) return root_.substr(0, root_.size() - 1);
  return existingPathOf(directory, operation);
}

void FileSystemContainer::createDirectories(std::string_view directory_part) const {
  if (directory_part.empty()) return;
  std::string relative(directory_part);
  for (size_t i = 0; i < relative.size(); ++i) {
    if (relative[i] == '/') CreateDirectoryPath(root_ + relative.substr(0, i));
  }
  CreateDirectoryPath(root_ + relative);
}

bool FileSystemContainer::Stat(std::string_view name, FileInfo& info) {
  std::optional<std::string> path = existingPathOf(name, "Stat");
  return path && StatPath(*path, info);
}

int FileSystemContainer::Search(std::string_view pattern, SearchResults& results, bool want_files,
                                bool want_directories) {
  std::optional<std::string> directory = searchDirectoryOf(pattern, "Search");
  if (!directory) return 0;
  std::string last(LastComponent(ToContainerName(pattern)));
  return ListDirectory(*directory + "/" + last, results, want_files, want_directories);
}

FileBuffer FileSystemContainer::Load(std::string_view name) {
  std::optional<std::string> found = existingPathOf(name, "LoadFile");
  FileInfo info;
  if (!found || !StatPath(*found, info)) return FileBuffer();
  const char* path = found->c_str();

  FilePtr file = ::quib::OpenFile(*found, "rb");
  if (!file) QUIB_ERROR("Storage:File: LoadFile - can't open %s", path);
  FileBuffer buffer;
  try {
    buffer = FileBuffer::Allocate(static_cast<size_t>(info.size));
  } catch (const std::bad_alloc&) {
    QUIB_ERROR("Storage:File: LoadFile - can't allocate memory for %s", path);
  }
  size_t received = std::fread(buffer.data.get(), 1, buffer.size, file.get());
  if (received != buffer.size) {
    QUIB_ERROR("Storage:File: Loading %s - received %zu bytes, expected %zu", path, received,
               buffer.size);
  }
  if (buffer.size > 1) {
    if (std::optional<FileBuffer> plain = Descramble(buffer.data.get(), buffer.size)) {
      return std::move(*plain);
    }
  }
  return buffer;
}

void FileSystemContainer::Save(std::string_view name, const void* data, size_t length,
                               bool overwrite, bool binary, bool scramble) {
  // Text mode would only matter where line ends are translated; they are not here.
  (void)binary;
  std::optional<std::string> found = pathOf(name, "Save");
  if (!found) QUIB_ERROR("Storage:File: Save - can't open %s", (root_ + std::string(name)).c_str());
  const std::string& path = *found;
  createDirectories(DirectoryPart(std::string_view(path).substr(root_.size())));

  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  FileBuffer scrambled;
  if (scramble) {
    scrambled = Scramble(bytes, length);
    bytes = scrambled.data.get();
    length = scrambled.size;
  }
  WriteResult result =
      overwrite ? WriteFileReplacing(path, bytes, length) : WriteFileAppending(path, bytes, length);
  if (result.outcome == WriteOutcome::kDone) return;
  LogPrintf("Storage: saving %s failed: %s", path.c_str(), std::strerror(result.error));
  switch (result.outcome) {
    case WriteOutcome::kOpenFailed:
      QUIB_ERROR("Storage:File: Save - can't open %s", path.c_str());
    case WriteOutcome::kShortWrite:
      QUIB_ERROR("Storage:File: Saving %s - %zu bytes written, expected %zu", path.c_str(),
                 result.written, length);
    case WriteOutcome::kSyncFailed:
      QUIB_ERROR("Storage:File: Saving %s - can't flush the file to the disk", path.c_str());
    case WriteOutcome::kDone:
      break;
  }
}

FilePtr FileSystemContainer::OpenFile(std::string_view name, bool for_writing) {
  if (for_writing) {
    std::optional<std::string> path = pathOf(name, "OpenFile");
    if (!path) return nullptr;
    createDirectories(DirectoryPart(std::string_view(*path).substr(root_.size())));
    return ::quib::OpenFile(*path, "wb");
  }
  std::optional<std::string> path = existingPathOf(name, "OpenFile");
  if (!path) return nullptr;
  return ::quib::OpenFile(*path, "rb");
}

bool FileSystemContainer::DeleteFile(std::string_view name) {
  std::optional<std::string> path = pathOf(name, "DeleteFile");
  return path && DeletePath(*path);
}

int FileSystemContainer::RemoveFiles(std::string_view pattern) {
  std::string normalized = NormalizePath(pattern);
  std::optional<std::string> directory = searchDirectoryOf(normalized, "RemoveFiles");
  if (!directory) return 0;
  SearchResults matches;
  ListDirectory(*directory + "/" + std::string(LastComponent(normalized)), matches, true, false);
  int deleted = 0;
  for (const auto& [file_name, info] : matches) {
    if (DeletePath(*directory + "/" + file_name)) ++deleted;
  }
  return deleted;
}

bool FileSystemContainer::Rename(std::string_view old_name, std::string_view new_name) {
  std::optional<std::string> old_path = pathOf(old_name, "Rename");
  std::optional<std::string> new_path = pathOf(new_name, "Rename");
  return old_path && new_path && RenamePath(*old_path, *new_path);
}

bool FileSystemContainer::CreateDirectory(std::string_view name) {
  std::string normalized = NormalizePath(name);
  std::optional<std::string> path = pathOf(normalized, "CreateDirectory");
  if (!path) return false;
  std::string_view relative = std::string_view(*path).substr(root_.size());
  createDirectories(DirectoryPart(relative));
  return CreateDirectoryPath(*path);
}

bool FileSystemContainer::RemoveDirectory(std::string_view name, bool recursive) {
  std::optional<std::string> path = pathOf(name, "RemoveDirectory");
  if (!path) return false;
  if (recursive && !RemoveDirectoryContents(*path)) return false;
  return RemoveDirectoryPath(*path);
}

}  // namespace quib
