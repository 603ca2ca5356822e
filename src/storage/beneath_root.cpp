#include "storage/beneath_root.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "diag/log.h"
#include "storage/directory_wildcard.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The components of a relative name, or nothing when one of them is empty, "." or "..".
// One trailing "/" is allowed (it names a directory).
std::optional<std::vector<std::string>> SplitName(std::string_view relative) {
  if (relative.find('\0') != std::string_view::npos || relative.starts_with('/')) {
    return std::nullopt;
  }
  if (relative.ends_with('/')) relative.remove_suffix(1);
  if (relative.empty()) return std::nullopt;
  std::vector<std::string> parts;
  while (true) {
    size_t slash = relative.find('/');
    std::string_view part = relative.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.emplace_back(part);
    if (slash == std::string_view::npos) return parts;
    relative.remove_prefix(slash + 1);
  }
}

// The entry of the directory open as dir_fd whose name equals name without regard to ASCII
// case (the alphabetically first one when several do).
std::optional<std::string> FindEntryIgnoringCaseAt(int dir_fd, std::string_view name) {
  int copy = ::openat(dir_fd, ".", kDirectoryFlags);
  if (copy < 0) return std::nullopt;
  DirectoryPtr dir(::fdopendir(copy));
  if (!dir) {
    ::close(copy);
    return std::nullopt;
  }
  return FindNameIgnoringCase(dir.get(), name);
}

// Logs the refusal; errno is ELOOP afterwards.
void LogLinkRefused(const char* operation, const std::string& shown, std::string_view link) {
  LogPrintf("Storage: %s - refused \"%s\": \"%.*s\" is a symbolic link", operation,
            shown.c_str(), static_cast<int>(link.size()), link.data());
  errno = ELOOP;
}

// The name of component in dir_fd as the lookup finds it: as written when it exists or when
// the lookup is exact, else the entry that matches without regard to case. lstat_result is
// the entry's lstat, errno-style: 0 found, ENOENT missing, other failures.
std::string LocateComponent(int dir_fd, const std::string& component, BeneathLookup lookup,
                            struct stat& st, int& lstat_result) {
  lstat_result = ::fstatat(dir_fd, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  if (lstat_result != ENOENT || lookup != BeneathLookup::kIgnoringCase) return component;
  std::optional<std::string> match = FindEntryIgnoringCaseAt(dir_fd, component);
  if (!match) return component;
  lstat_result = ::fstatat(dir_fd, match->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  return *match;
}

// The directory that relative names (the root itself for an empty relative), opened for
// listing; -1 (logged when a link or a bad name was the cause) when it is missing.
FileDescriptor OpenDirectoryBeneath(const std::string& root, std::string_view relative,
                                    BeneathLookup lookup, const char* operation) {
  if (relative.empty()) {
    return FileDescriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  std::optional<BeneathName> name = ResolveBeneath(root, relative, lookup, operation);
  if (!name) return FileDescriptor();
  return FileDescriptor(::openat(name->parent.get(), name->last.c_str(), kDirectoryFlags));
}

// As ListDirectory, for the directory open as dir_fd and the wildcard pattern.
int ListDirectoryAt(int dir_fd, std::string_view pattern, SearchResults& results,
                    bool want_files, bool want_directories, const std::string& shown) {
  int copy = ::openat(dir_fd, ".", kDirectoryFlags);
  if (copy < 0) return 0;
  DirectoryPtr dir(::fdopendir(copy));
  if (!dir) {
    ::close(copy);
    return 0;
  }
  std::optional<std::vector<std::string>> names = ReadDirectoryNames(dir.get());
  if (!names) return 0;
  int added = 0;
  for (const std::string& name : *names) {
    if (!MatchesDirectoryWildcard(pattern, name) || results.contains(name)) continue;
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool is_directory = S_ISDIR(st.st_mode);
    if (!is_directory && !S_ISREG(st.st_mode)) continue;
    if (is_directory ? !want_directories : !want_files) continue;
    if (!SizeFits(shown + "/" + name, st)) continue;
    results.emplace(name, InfoOf(st));
    ++added;
  }
  return added;
}

}  // namespace

std::optional<BeneathName> ResolveBeneath(const std::string& root, std::string_view relative,
                                          BeneathLookup lookup, const char* operation,
                                          bool final_link) {
  std::string shown = root + std::string(relative);
  std::optional<std::vector<std::string>> parts = SplitName(relative);
  if (!parts) {
    LogPrintf("Storage: %s - refused the name \"%.*s\", which does not name an entry inside %s",
              operation, static_cast<int>(relative.size()), relative.data(), root.c_str());
    errno = EINVAL;
    return std::nullopt;
  }
  // The root may itself be a link: it is the one path that is followed.
  FileDescriptor current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.get() < 0) return std::nullopt;
  std::string walked;
  for (size_t i = 0; i < parts->size(); ++i) {
    struct stat st;
    int found = 0;
    std::string name = LocateComponent(current.get(), (*parts)[i], lookup, st, found);
    walked += (walked.empty() ? "" : "/") + name;
    bool last = i + 1 == parts->size();
    if (found == 0 && S_ISLNK(st.st_mode) && !(last && final_link)) {
      LogLinkRefused(operation, shown, walked);
      return std::nullopt;
    }
    if (last) {
      if (found != 0 && found != ENOENT) {
        errno = found;
        return std::nullopt;
      }
      return BeneathName{std::move(current), std::move(name), std::move(shown)};
    }
    if (found == ENOENT && lookup == BeneathLookup::kCreatingDirectories) {
      if (::mkdirat(current.get(), name.c_str(), kUserDirectoryMode) != 0 && errno != EEXIST) {
        return std::nullopt;
      }
    } else if (found != 0) {
      errno = found;
      return std::nullopt;
    }
    FileDescriptor next(::openat(current.get(), name.c_str(), kDirectoryFlags));
    if (next.get() < 0) {
      // Swapped for a link since it was looked at: refused all the same.
      if (errno == ELOOP) LogLinkRefused(operation, shown, walked);
      return std::nullopt;
    }
    current = std::move(next);
  }
  return std::nullopt;  // not reached: SplitName never returns an empty list
}

bool StatBeneath(const BeneathName& name, FileInfo& info) {
  struct stat st;
  if (::fstatat(name.parent.get(), name.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  if (S_ISLNK(st.st_mode) || !SizeFits(name.shown, st)) return false;
  info = InfoOf(st);
  return true;
}

FileDescriptor OpenBeneath(const BeneathName& name, int flags) {
  FileDescriptor fd(::openat(name.parent.get(), name.last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                             0600));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return FileDescriptor();
  return fd;
}

FilePtr FileFromDescriptor(FileDescriptor fd, const char* mode) {
  if (fd.get() < 0) return nullptr;
  FilePtr file(::fdopen(fd.get(), mode));
  if (file) fd.release();
  return file;
}

WriteResult WriteReplacingBeneath(const BeneathName& name, const uint8_t* data, size_t size) {
  return ReplaceFileAt(name.parent.get(), name.last, data, size);
}

WriteResult WriteAppendingBeneath(const BeneathName& name, const uint8_t* data, size_t size) {
  return AppendFileAt(name.parent.get(), name.last, data, size, O_NOFOLLOW);
}

bool RenameBeneath(const BeneathName& from, const BeneathName& to) {
  return RenameAt(from.parent.get(), from.last, to.parent.get(), to.last);
}

int SearchBeneath(const std::string& root, std::string_view directory, std::string_view pattern,
                  const char* operation, SearchResults& results, bool want_files,
                  bool want_directories) {
  FileDescriptor dir =
      OpenDirectoryBeneath(root, directory, BeneathLookup::kIgnoringCase, operation);
  if (dir.get() < 0) return 0;
  return ListDirectoryAt(dir.get(), pattern, results, want_files, want_directories,
                         root + std::string(directory));
}

int RemoveFilesBeneath(const std::string& root, std::string_view directory,
                       std::string_view pattern, const char* operation) {
  FileDescriptor dir =
      OpenDirectoryBeneath(root, directory, BeneathLookup::kIgnoringCase, operation);
  if (dir.get() < 0) return 0;
  SearchResults matches;
  ListDirectoryAt(dir.get(), pattern, matches, true, false, root + std::string(directory));
  int deleted = 0;
  for (const auto& [file_name, info] : matches) {
    if (::unlinkat(dir.get(), file_name.c_str(), 0) == 0) ++deleted;
  }
  return deleted;
}

bool DeleteBeneath(const BeneathName& name) {
  return ::unlinkat(name.parent.get(), name.last.c_str(), 0) == 0;
}

bool CreateDirectoryBeneath(const BeneathName& name) {
  return ::mkdirat(name.parent.get(), name.last.c_str(), kUserDirectoryMode) == 0;
}

bool RemoveDirectoryBeneath(const BeneathName& name, bool recursive) {
  int parent = name.parent.get();
  const char* last = name.last.c_str();
  struct stat st;
  if (::fstatat(parent, last, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    // A link to a directory named itself is removed as a link, never emptied.
    return ::fstatat(parent, last, &st, 0) == 0 && S_ISDIR(st.st_mode) &&
           ::unlinkat(parent, last, 0) == 0;
  }
  if (recursive) {
    int dir = ::openat(parent, last, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0 || !EmptyDirectory(dir)) return false;
  }
  return ::unlinkat(parent, last, AT_REMOVEDIR) == 0;
}

}  // namespace quib
