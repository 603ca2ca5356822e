/*
 * Path-based file operations for storage. They look up an entry ignoring case, resolve absolute
 * paths textually, stat with a size limit, list a directory against a wildcard, and open, remove
 * and rename files and directories. Writes are passed to the descriptor helpers. Links to
 * directories are removed as links, and their contents are never emptied.
 */
#include "storage/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "diag/log.h"
#include "storage/directory_wildcard.h"
#include "storage/os_file_helpers.h"
#include "storage/storage_path.h"

namespace quib {

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> FindEntryIgnoringCase(const std::string& directory,
                                                 std::string_view name) {
  // Nothing when the directory can't be opened or read, or when no entry matches.
  DirectoryPtr dir(::opendir(directory.c_str()));
  if (!dir) return std::nullopt;
  return FindNameIgnoringCase(dir.get(), name);
}

namespace {

// "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsLinkToDirectory(const std::string& path) {
  // lstat shows a link and stat, following it, shows a directory. A dangling link or a link to a
  // file gives false.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

}  // namespace

// PATH_MAX counts the terminating zero, so a path of exactly PATH_MAX characters is already too
// long.
bool IsPathTooLong(std::string_view path) { return path.size() >= PATH_MAX; }

std::string AbsolutePath(std::string_view path) {
  std::string text = NormalizePath(path);
  std::string full;
  // A relative path is joined onto the working directory. getcwd(nullptr, 0) allocates the buffer
  // that is freed below.
  if (text.empty() || text.front() != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) {
      LogPrintf("Storage: can't read the working directory (%s).", std::strerror(errno));
      return std::string();
    }
    full = cwd;
    std::free(cwd);
    full += '/';
  }
  full += text;

  // Textual resolution, the way the engine's paths have always been resolved: ".." takes
  // away the component before it, whatever that is on the disk.
  std::vector<std::string_view> parts;
  std::string_view rest(full);
  // Empty and "." parts vanish, and ".." removes the previous part. "/a/./b/../c" gives "/a/c",
  // and "/.." stays "/".
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  // When every part cancels out, the result is the root.
  if (result.empty()) result.push_back('/');
  if (IsPathTooLong(result)) {
    LogPrintf("Storage: path too long (%zu bytes): %.200s...", result.size(), result.c_str());
    return std::string();
  }
  return result;
}

bool StatPath(const std::string& path, FileInfo& info) {
  struct stat st;
  // stat follows links, so a link reports its target. Targets of 2 GiB or more fail.
  if (::stat(path.c_str(), &st) != 0 || !SizeFits(path, st)) return false;
  info = InfoOf(st);
  return true;
}

int ListDirectory(std::string_view path_pattern, SearchResults& results, bool want_files,
                  bool want_directories) {
  std::string_view directory_part = DirectoryPart(path_pattern);
  // A pattern with no directory part lists the working directory, or "/" when the pattern begins
  // with "/".
  if (directory_part.empty()) directory_part = path_pattern.starts_with('/') ? "/" : ".";
  const std::string directory(directory_part);
  std::string_view pattern = LastComponent(path_pattern);

  DirectoryPtr dir(::opendir(directory.c_str()));
  if (!dir) return 0;
  std::optional<std::vector<std::string>> names = ReadDirectoryNames(dir.get());
  if (!names) return 0;
  int added = 0;
  for (const std::string& name : *names) {
    // A name already in results is kept as it is and not counted again.
    if (!MatchesDirectoryWildcard(pattern, name) || results.contains(name)) continue;
    struct stat st;
    // Flags of 0 follow links, so a link is listed as whatever it points to; a dangling link is
    // skipped.
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, 0) != 0) continue;
    bool is_directory = S_ISDIR(st.st_mode);
    if (is_directory ? !want_directories : !want_files) continue;
    if (!SizeFits(directory + "/" + name, st)) continue;
    results.emplace(name, InfoOf(st));
    ++added;
  }
  return added;
}

FilePtr OpenFile(const std::string& path, const char* mode) {
  std::string runtime_mode;
  for (const char* c = mode; *c; ++c) {
    // "t" is dropped, so "rt" becomes "r" before "e" is appended.
    if (*c != 't') runtime_mode += *c;
  }
  runtime_mode += 'e';  // close on exec
  FilePtr file(std::fopen(path.c_str(), runtime_mode.c_str()));
  if (!file) return nullptr;
  struct stat st;
  // fopen can open a directory for reading, so directories are refused here and the stream is
  // closed.
  if (::fstat(::fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
  return file;
}

bool RemoveDirectoryPath(const std::string& path) {
  // A link to a directory is removed with unlink, since rmdir would fail on the link.
  if (IsLinkToDirectory(path)) return ::unlink(path.c_str()) == 0;
  return ::rmdir(path.c_str()) == 0;
}

bool RemoveDirectoryContents(const std::string& path) {
  // Only the link would be removed later, so nothing behind it is emptied and there is nothing to
  // fail.
  if (IsLinkToDirectory(path)) return true;
  // O_NOFOLLOW makes the open fail if the path turns into a link after the check above.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd >= 0 && EmptyDirectory(fd);
}

bool RenamePath(const std::string& old_path, const std::string& new_path) {
  // AT_FDCWD resolves both paths as given, relative ones against the working directory.
  return RenameAt(AT_FDCWD, old_path, AT_FDCWD, new_path);
}

bool DeletePath(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CreateDirectoryPath(const std::string& path) {
  return ::mkdir(path.c_str(), kUserDirectoryMode) == 0;
}

WriteResult WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size) {
  // The directory is opened so the temporary file, the rename and the directory flush all happen
  // in it.
  FileDescriptor dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return WriteResult{WriteOutcome::kOpenFailed, 0, errno};
  size_t slash = path.rfind('/');
  return ReplaceFileAt(dir.get(), slash == std::string::npos ? path : path.substr(slash + 1),
                       data, size);
}

WriteResult WriteFileAppending(const std::string& path, const uint8_t* data, size_t size) {
  // No extra flags: unlike the O_NOFOLLOW that callers may pass, a final symbolic link is
  // followed.
  return AppendFileAt(AT_FDCWD, path, data, size, 0);
}

}  // namespace quib
