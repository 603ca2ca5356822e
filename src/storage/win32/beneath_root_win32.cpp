// Names of the writable directory resolved beneath its root on Windows. The walk goes
// component by component from the root by path and refuses every reparse point it meets
// (symbolic links, junctions), the last component included unless the caller deletes the link
// itself. Unlike the descriptor walk of other systems this checks and then uses the path, so
// an entry swapped for a link between the two is not caught; the user's own folders under the
// application data folder are not shared with other users by default.
#include <windows.h>

#include <cerrno>
#include <vector>

#include "base/posix_compat.h"
#include "diag/log.h"
#include "storage/os_files.h"
#include "storage/beneath_root.h"
#include "storage/directory_wildcard.h"
#include "storage/win32/storage_win32_paths.h"

namespace quib {
namespace {

std::optional<std::vector<std::string>> SplitName(std::string_view relative) {
  if (relative.find('\0') != std::string_view::npos || relative.starts_with('/')) return std::nullopt;
  if (relative.ends_with('/')) relative.remove_suffix(1);
  if (relative.empty()) return std::nullopt;
  std::vector<std::string> parts;
  while (true) {
    size_t slash = relative.find('/');
    std::string_view part = relative.substr(0, slash);
    // "\" and ":" would let a component name another folder or a stream on Windows.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of("\\:") != std::string_view::npos) {
      return std::nullopt;
    }
    parts.emplace_back(part);
    if (slash == std::string_view::npos) return parts;
    relative.remove_prefix(slash + 1);
  }
}

void LogLinkRefused(const char* operation, const std::string& shown, std::string_view link) {
  LogPrintf("Storage: %s - refused \"%s\": \"%.*s\" is a symbolic link", operation, shown.c_str(),
            static_cast<int>(link.size()), link.data());
  errno = ELOOP;
}

std::string PathOf(const BeneathName& name) { return name.parent + "/" + name.last; }

// The directory under root named by relative (the root itself when empty), walked safely.
std::optional<std::string> DirectoryBeneath(const std::string& root, std::string_view relative,
                                            const char* operation) {
  std::string root_path = root.substr(0, root.size() - 1);
  if (relative.empty()) return root_path;
  std::optional<BeneathName> name = ResolveBeneath(root, relative, BeneathLookup::kIgnoringCase, operation);
  if (!name) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!PathAttributes(PathOf(*name), data) || !IsDirectory(data)) return std::nullopt;
  return PathOf(*name);
}

}  // namespace

std::optional<BeneathName> ResolveBeneath(const std::string& root, std::string_view relative,
                                          BeneathLookup lookup, const char* operation, bool final_link) {
  std::string shown = root + std::string(relative);
  std::optional<std::vector<std::string>> parts = SplitName(relative);
  if (!parts) {
    LogPrintf("Storage: %s - refused the name \"%.*s\", which does not name an entry inside %s", operation,
              static_cast<int>(relative.size()), relative.data(), root.c_str());
    errno = EINVAL;
    return std::nullopt;
  }
  std::string current = root.substr(0, root.size() - 1);
  std::string walked;
  for (size_t i = 0; i < parts->size(); ++i) {
    std::string name = (*parts)[i];
    WIN32_FILE_ATTRIBUTE_DATA data;
    bool found = PathAttributes(current + "/" + name, data);
    if (!found && lookup == BeneathLookup::kIgnoringCase) {
      if (std::optional<std::string> match = FindEntryIgnoringCase(current, name)) {
        name = *match;
        found = PathAttributes(current + "/" + name, data);
      }
    }
    walked += (walked.empty() ? "" : "/") + name;
    bool last = i + 1 == parts->size();
    if (found && IsReparsePoint(data) && !(last && final_link)) {
      LogLinkRefused(operation, shown, walked);
      return std::nullopt;
    }
    if (last) return BeneathName{std::move(current), std::move(name), std::move(shown)};
    std::string next = current + "/" + name;
    if (!found && lookup == BeneathLookup::kCreatingDirectories) {
      if (!CreateDirectoryW(WidePath(next).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        errno = ErrnoOfLastError();
        return std::nullopt;
      }
    } else if (!found) {
      errno = ENOENT;
      return std::nullopt;
    } else if (!IsDirectory(data)) {
      errno = ENOTDIR;
      return std::nullopt;
    }
    current = std::move(next);
  }
  return std::nullopt;  // not reached: SplitName never returns an empty list
}

bool StatBeneath(const BeneathName& name, FileInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!PathAttributes(PathOf(name), data) || IsReparsePoint(data)) return false;
  return InfoOfAttributes(name.shown, data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, info);
}

FileDescriptor OpenBeneath(const BeneathName& name, int flags) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (PathAttributes(PathOf(name), data) && (IsReparsePoint(data) || IsDirectory(data))) {
    if (IsReparsePoint(data)) LogLinkRefused("OpenFile", name.shown, name.last);
    return FileDescriptor();
  }
  return FileDescriptor(_wopen(WidePath(PathOf(name)).c_str(), flags | O_CLOEXEC, _S_IREAD | _S_IWRITE));
}

FilePtr FileFromDescriptor(FileDescriptor fd, const char* mode) {
  if (fd.get() < 0) return nullptr;
  FilePtr file(_fdopen(fd.get(), mode));
  if (file) fd.release();
  return file;
}

WriteResult WriteReplacingBeneath(const BeneathName& name, const uint8_t* data, size_t size) {
  return WriteFileReplacing(PathOf(name), data, size);
}

WriteResult WriteAppendingBeneath(const BeneathName& name, const uint8_t* data, size_t size) {
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (PathAttributes(PathOf(name), attributes) && IsReparsePoint(attributes)) {
    return WriteResult{WriteOutcome::kOpenFailed, 0, ELOOP};
  }
  return WriteFileAppending(PathOf(name), data, size);
}

bool RenameBeneath(const BeneathName& from, const BeneathName& to) { return RenamePath(PathOf(from), PathOf(to)); }

int SearchBeneath(const std::string& root, std::string_view directory, std::string_view pattern,
                  const char* operation, SearchResults& results, bool want_files, bool want_directories) {
  std::optional<std::string> path = DirectoryBeneath(root, directory, operation);
  if (!path) return 0;
  int added = 0;
  ForEachDirectoryEntry(*path, [&](const std::string& name, const WIN32_FIND_DATAW& data) {
    // Links are neither files nor directories: they are left out.
    if (!MatchesDirectoryWildcard(pattern, name) || results.contains(name) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return;
    }
    bool is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_directory ? !want_directories : !want_files) return;
    FileInfo info;
    if (!InfoOfAttributes(*path + "/" + name, data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                          info)) {
      return;
    }
    results.emplace(name, info);
    ++added;
  });
  return added;
}

int RemoveFilesBeneath(const std::string& root, std::string_view directory, std::string_view pattern,
                       const char* operation) {
  std::optional<std::string> path = DirectoryBeneath(root, directory, operation);
  if (!path) return 0;
  SearchResults matches;
  SearchBeneath(root, directory, pattern, operation, matches, true, false);
  int deleted = 0;
  for (const auto& [file_name, info] : matches) {
    if (DeleteFileW(WidePath(*path + "/" + file_name).c_str())) ++deleted;
  }
  return deleted;
}

bool DeleteBeneath(const BeneathName& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!PathAttributes(PathOf(name), data)) return false;
  // A directory link is removed as a link; a directory is never deleted here.
  if (IsDirectory(data) && !IsReparsePoint(data)) return false;
  std::wstring wide = WidePath(PathOf(name));
  return IsDirectory(data) ? RemoveDirectoryW(wide.c_str()) != 0 : DeleteFileW(wide.c_str()) != 0;
}

bool CreateDirectoryBeneath(const BeneathName& name) {
  return CreateDirectoryW(WidePath(PathOf(name)).c_str(), nullptr) != 0;
}

bool RemoveDirectoryBeneath(const BeneathName& name, bool recursive) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!PathAttributes(PathOf(name), data) || !IsDirectory(data)) return false;
  std::wstring wide = WidePath(PathOf(name));
  // A link to a directory named itself is removed as a link, never emptied.
  if (IsReparsePoint(data)) return RemoveDirectoryW(wide.c_str()) != 0;
  if (recursive && !RemoveDirectoryContents(PathOf(name))) return false;
  return RemoveDirectoryW(wide.c_str()) != 0;
}

}  // namespace quib
