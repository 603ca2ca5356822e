/*
 * Mounts a directory and maps the container's relative names onto paths under root_, which Open
 * sets and every other method needs. pathOf is the gate that each operation passes first: it
 * refuses unconfined or overlong names. Reads then take one of two routes. With beneath_reads_ set
 * they resolve through beneath_root without following links. Otherwise they use plain paths with a
 * per-component case-insensitive fallback (existingPathOf). Writes, renames and deletions always
 * go through beneathOf, whichever way reads go.
 */
#include "storage/file_system_container.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "base/posix_compat.h"
#include "diag/log.h"
#include "storage/os_files.h"
#include "storage/scramble.h"
#include "storage/storage_path.h"

namespace quib {

bool FileSystemContainer::Open(std::string_view path, bool make_writable) {
  std::string directory = NormalizePath(path);
  // Each prefix that ends before a "/" is created in turn, then the whole path. For "/home/u/save"
  // that is "/home", "/home/u" and "/home/u/save". Failures are ignored here because the StatPath
  // check below decides.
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
  // InfoOf reports a directory as size -1, so any other size means a file.
  if (info.size != -1) {
    LogPrintf("Storage: %s is not a directory, skipping FILE container.", directory.c_str());
    return false;
  }
  // The trailing "/" lets root_ + relative form a path directly. An empty root_ marks a container
  // that was never opened.
  root_ = directory + "/";
  beneath_reads_ = make_writable;
  LogPrintf("Storage: Adding FILE container %s", root_.c_str());
  return true;
}

std::optional<std::string> FileSystemContainer::pathOf(std::string_view name,
                                                       const char* operation) const {
  // Before a successful Open every name is refused.
  if (root_.empty()) return std::nullopt;
  std::string relative = ToContainerName(name);
  if (!IsConfinedName(relative)) {
    LogPrintf("Storage: %s - refused the name \"%s\", which leads out of %s", operation,
              relative.c_str(), root_.c_str());
    return std::nullopt;
  }
  // "maps/" becomes root_ + "maps", so directory names work with or without the slash.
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
  // Strips root_ again to get the checked relative part, including the dropped trailing slash, for
  // the component-wise lookup.
  std::string_view relative = std::string_view(*path).substr(root_.size());
  return FindPathIgnoringCase(root_, relative);
}

std::optional<std::string> FileSystemContainer::searchDirectoryOf(std::string_view pattern,
                                                                  const char* operation) const {
  std::string name = ToContainerName(pattern);
  // The last component is a pattern, not a name, but it must not lead anywhere either.
  if (!pathOf(name, operation)) return std::nullopt;
  std::string_view directory = DirectoryPart(name);
  // A pattern with no directory part searches the root itself. The slash is dropped because Search
  // appends its own "/".
  if (directory.empty()) return root_.substr(0, root_.size() - 1);
  return existingPathOf(directory, operation);
}

std::optional<BeneathName> FileSystemContainer::beneathOf(std::string_view name,
                                                          BeneathLookup lookup,
                                                          const char* operation,
                                                          bool final_link) const {
  std::optional<std::string> path = pathOf(name, operation);
  if (!path) {
    // Set so that callers such as Replace, which report errno, have a reason for a refused name.
    errno = EINVAL;
    return std::nullopt;
  }
  return ResolveBeneath(root_, std::string_view(*path).substr(root_.size()), lookup, operation,
                        final_link);
}

bool FileSystemContainer::Stat(std::string_view name, FileInfo& info) {
  if (beneath_reads_) {
    std::optional<BeneathName> found = beneathOf(name, BeneathLookup::kIgnoringCase, "Stat");
    return found && StatBeneath(*found, info);
  }
  std::optional<std::string> path = existingPathOf(name, "Stat");
  return path && StatPath(*path, info);
}

int FileSystemContainer::Search(std::string_view pattern, SearchResults& results, bool want_files,
                                bool want_directories) {
  if (beneath_reads_) {
    // Pattern names are still checked by pathOf, but the search itself runs beneath the root on
    // the directory and last component.
    std::string name = ToContainerName(pattern);
    if (!pathOf(name, "Search")) return 0;
    return SearchBeneath(root_, DirectoryPart(name), LastComponent(name), "Search", results,
                         want_files, want_directories);
  }
  std::optional<std::string> directory = searchDirectoryOf(pattern, "Search");
  if (!directory) return 0;
  // Rebuilds "directory/pattern", which ListDirectory splits apart again.
  std::string last(LastComponent(ToContainerName(pattern)));
  return ListDirectory(*directory + "/" + last, results, want_files, want_directories);
}

FilePtr FileSystemContainer::openForLoad(std::string_view name, FileInfo& info,
                                         std::string& path) {
  if (beneath_reads_) {
    std::optional<BeneathName> found =
        beneathOf(name, BeneathLookup::kIgnoringCase, "LoadFile");
    // A negative size is a directory, which can't be loaded, so it counts as missing.
    if (!found || !StatBeneath(*found, info) || info.size < 0) return nullptr;
    // The shown form of the name is only used in messages.
    path = found->shown;
    FilePtr file = FileFromDescriptor(OpenBeneath(*found, O_RDONLY), "rb");
    if (!file) QUIB_ERROR("Storage:File: LoadFile - can't open %s", path.c_str());
    return file;
  }
  std::optional<std::string> found = existingPathOf(name, "LoadFile");
  if (!found || !StatPath(*found, info)) return nullptr;
  path = *found;
  FilePtr file = ::quib::OpenFile(path, "rb");
  if (!file) QUIB_ERROR("Storage:File: LoadFile - can't open %s", path.c_str());
  return file;
}

FileBuffer FileSystemContainer::Load(std::string_view name) {
  FileInfo info;
  std::string found;
  FilePtr file = openForLoad(name, info, found);
  if (!file) return FileBuffer();
  const char* path = found.c_str();
  // The buffer gets the size found by the stat, and the read below must fill exactly that many
  // bytes.
  FileBuffer buffer = AllocateLoadedFile(static_cast<uint64_t>(info.size), "Storage:File", path);
  size_t received = std::fread(buffer.data.get(), 1, buffer.size, file.get());
  if (received != buffer.size) {
    QUIB_ERROR("Storage:File: Loading %s - received %zu bytes, expected %zu", path, received,
               buffer.size);
  }
  // A one-byte or empty file is never descrambled. When Descramble returns nothing, the bytes are
  // returned as read.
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
  // Saves resolve beneath the root even on containers whose reads don't, creating missing
  // directories along the name.
  std::optional<BeneathName> found = beneathOf(name, BeneathLookup::kCreatingDirectories, "Save");
  if (!found) QUIB_ERROR("Storage:File: Save - can't open %s", (root_ + std::string(name)).c_str());
  const std::string& path = found->shown;

  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Declared out here so the scrambled bytes outlive the write that uses them.
  FileBuffer scrambled;
  if (scramble) {
    scrambled = Scramble(bytes, length);
    bytes = scrambled.data.get();
    length = scrambled.size;
  }
  // Replacing goes through a temporary file renamed over the target. Appending writes onto the
  // existing file.
  WriteResult result = overwrite ? WriteReplacingBeneath(*found, bytes, length)
                                 : WriteAppendingBeneath(*found, bytes, length);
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
    std::optional<BeneathName> found =
        beneathOf(name, BeneathLookup::kCreatingDirectories, "OpenFile");
    if (!found) return nullptr;
    return FileFromDescriptor(OpenBeneath(*found, O_WRONLY | O_CREAT | O_TRUNC), "wb");
  }
  if (beneath_reads_) {
    std::optional<BeneathName> found = beneathOf(name, BeneathLookup::kIgnoringCase, "OpenFile");
    if (!found) return nullptr;
    return FileFromDescriptor(OpenBeneath(*found, O_RDONLY), "rb");
  }
  std::optional<std::string> path = existingPathOf(name, "OpenFile");
  if (!path) return nullptr;
  return ::quib::OpenFile(*path, "rb");
}

WriteResult FileSystemContainer::Replace(std::string_view name, const uint8_t* data,
                                         size_t size) {
  std::optional<BeneathName> found = beneathOf(name, BeneathLookup::kCreatingDirectories, "Save");
  if (!found) return WriteResult{WriteOutcome::kOpenFailed, 0, errno};
  return WriteReplacingBeneath(*found, data, size);
}

bool FileSystemContainer::DeleteFile(std::string_view name) {
  // A link named itself is deleted as a link: nothing it points to is touched.
  std::optional<BeneathName> found = beneathOf(name, BeneathLookup::kExact, "DeleteFile", true);
  return found && DeleteBeneath(*found);
}

int FileSystemContainer::RemoveFiles(std::string_view pattern) {
  // The pattern is normalized before it is split, so "\" separators divide components like "/".
  std::string name = ToContainerName(NormalizePath(pattern));
  if (!pathOf(name, "RemoveFiles")) return 0;
  return RemoveFilesBeneath(root_, DirectoryPart(name), LastComponent(name), "RemoveFiles");
}

bool FileSystemContainer::Rename(std::string_view old_name, std::string_view new_name) {
  // Both names are resolved, and each refusal logged, before either result is checked. Exact
  // lookup means no case fallback applies to either.
  std::optional<BeneathName> from = beneathOf(old_name, BeneathLookup::kExact, "Rename");
  std::optional<BeneathName> to = beneathOf(new_name, BeneathLookup::kExact, "Rename");
  return from && to && RenameBeneath(*from, *to);
}

bool FileSystemContainer::CreateDirectory(std::string_view name) {
  std::optional<BeneathName> found =
      beneathOf(NormalizePath(name), BeneathLookup::kCreatingDirectories, "CreateDirectory");
  return found && CreateDirectoryBeneath(*found);
}

bool FileSystemContainer::RemoveDirectory(std::string_view name, bool recursive) {
  std::optional<BeneathName> found =
      beneathOf(name, BeneathLookup::kExact, "RemoveDirectory", true);
  return found && RemoveDirectoryBeneath(*found, recursive);
}

}  // namespace quib
