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
#include "storage/storage_path.h"

namespace quib {
namespace {

constexpr int64_t kLargestFileSize = std::numeric_limits<int32_t>::max();

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether the close (which can report a delayed write error) worked.
  bool close() {
    int fd = release();
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirectoryPtr = std::unique_ptr<DIR, DirectoryCloser>;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The names in a directory, "." and ".." left out.
std::optional<std::vector<std::string>> ReadDirectoryNames(DIR* dir) {
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
    errno = 0;
  }
  if (errno != 0) return std::nullopt;
  return names;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool SizeFits(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode) || st.st_size <= kLargestFileSize) return true;
  LogPrintf("Storage: %s is 2 GiB or larger, which the engine can't handle; ignored.",
            path.c_str());
  return false;
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.size = S_ISDIR(st.st_mode) ? -1 : static_cast<int32_t>(st.st_size);
  return info;
}

// The entry of directory whose name equals name without regard to ASCII case.
std::optional<std::string> FindEntryIgnoringCase(const std::string& directory,
                                                 std::string_view name) {
  DirectoryPtr dir(::opendir(directory.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::vector<std::string>> names = ReadDirectoryNames(dir.get());
  if (!names) return std::nullopt;
  std::optional<std::string> best;
  for (std::string& entry : *names) {
    if (EqualsIgnoringCase(entry, name) && (!best || entry < *best)) best = std::move(entry);
  }
  return best;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes until everything is written or the system refuses more; returns the bytes written
// (errno tells why when that is short).
size_t WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) {
      errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

bool SyncDirectory(const std::string& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

WriteResult Failure(WriteOutcome outcome, size_t written, int error) {
  return WriteResult{outcome, written, error};
}

// Empties the directory open as fd (the descriptor is taken over).
bool EmptyDirectory(int fd) {
  DirectoryPtr dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  // The names are read first so that the listing is not changed while it is read.
  std::optional<std::vector<std::string>> names = ReadDirectoryNames(dir.get());
  if (!names) return false;
  int dir_fd = ::dirfd(dir.get());
  for (const std::string& name : *names) {
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW: if the entry was swapped for a link since fstatat, the open fails.
      int sub = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || !EmptyDirectory(sub)) return false;
      if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0) return false;
    } else if (::unlinkat(dir_fd, name.c_str(), 0) != 0) {
      return false;
    }
  }
  return true;
}

bool IsLinkToDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

}  // namespace

bool IsPathTooLong(std::string_view path) { return path.size() >= PATH_MAX; }

std::string AbsolutePath(std::string_view path) {
  std::string text = NormalizePath(path);
  std::string full;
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
  if (result.empty()) result.push_back('/');
  if (IsPathTooLong(result)) {
    LogPrintf("Storage: path too long (%zu bytes): %.200s...", result.size(), result.c_str());
    return std::string();
  }
  return result;
}

bool StatPath(const std::string& path, FileInfo& info) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !SizeFits(path, st)) return false;
  info = InfoOf(st);
  return true;
}

int ListDirectory(std::string_view path_pattern, SearchResults& results, bool want_files,
                  bool want_directories) {
  std::string_view directory_part = DirectoryPart(path_pattern);
  if (directory_part.empty()) directory_part = path_pattern.starts_with('/') ? "/" : ".";
  const std::string directory(directory_part);
  std::string_view pattern = LastComponent(path_pattern);

  DirectoryPtr dir(::opendir(directory.c_str()));
  if (!dir) return 0;
  std::optional<std::vector<std::string>> names = ReadDirectoryNames(dir.get());
  if (!names) return 0;
  int added = 0;
  for (const std::string& name : *names) {
    if (!MatchesDirectoryWildcard(pattern, name) || results.contains(name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, 0) != 0) continue;
    bool is_directory = S_ISDIR(st.st_mode);
    if (is_directory ? !want_directories : !want_files) continue;
    if (!SizeFits(directory + "/" + name, st)) continue;
    results.emplace(name, InfoOf(st));
    ++added;
  }
  return added;
}

std::optional<std::string> FindPathIgnoringCase(std::string_view root, std::string_view relative) {
  std::string current(root);
  if (current.empty() || current.back() != '/') current += '/';
  std::string exact = current + std::string(relative);
  if (PathExists(exact)) return exact;

  bool trailing_slash = relative.ends_with('/');
  std::string_view rest = relative;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty()) continue;
    std::string candidate = current + std::string(component);
    if (!PathExists(candidate)) {
      std::optional<std::string> entry = FindEntryIgnoringCase(current, component);
      if (!entry) return std::nullopt;
      candidate = current + *entry;
    }
    current = std::move(candidate) + "/";
  }
  if (!trailing_slash) current.pop_back();
  return current;
}

FilePtr OpenFile(const std::string& path, const char* mode) {
  std::string runtime_mode;
  for (const char* c = mode; *c; ++c) {
    if (*c != 't') runtime_mode += *c;
  }
  runtime_mode += 'e';  // close on exec
  FilePtr file(std::fopen(path.c_str(), runtime_mode.c_str()));
  if (!file) return nullptr;
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
  return file;
}

bool RemoveDirectoryPath(const std::string& path) {
  if (IsLinkToDirectory(path)) return ::unlink(path.c_str()) == 0;
  return ::rmdir(path.c_str()) == 0;
}

bool RemoveDirectoryContents(const std::string& path) {
  if (IsLinkToDirectory(path)) return true;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd >= 0 && EmptyDirectory(fd);
}

bool RenamePath(const std::string& old_path, const std::string& new_path) {
  if (::renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;

  // The file system cannot rename without replacing. A file is linked under its new name
  // (which fails when the name is taken) and then unlinked under the old one.
  struct stat st;
  if (::lstat(old_path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(old_path.c_str(), new_path.c_str()) == 0) return ::unlink(old_path.c_str()) == 0;
    if (errno == EEXIST) return false;
  }
  // No hard links here either: check, then rename.
  if (::lstat(new_path.c_str(), &st) == 0 || errno != ENOENT) return false;
  return ::rename(old_path.c_str(), new_path.c_str()) == 0;
}

bool DeletePath(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CreateDirectoryPath(const std::string& path) {
  return ::mkdir(path.c_str(), kUserDirectoryMode) == 0;
}

WriteResult WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size) {
  std::string directory = DirectoryOf(path);
  std::string temp_path = (directory == "/" ? "" : directory) + "/.quib-save-XXXXXX";
  FileDescriptor fd(::mkostemp(temp_path.data(), O_CLOEXEC));
  if (fd.get() < 0) return Failure(WriteOutcome::kOpenFailed, 0, errno);

  struct stat old_file;
  if (::stat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode)) {
    ::fchmod(fd.get(), old_file.st_mode & 07777);
  }

  WriteResult result;
  result.written = WriteAll(fd.get(), data, size);
  if (result.written < size) {
    result = Failure(WriteOutcome::kShortWrite, result.written, errno);
  } else if (::fsync(fd.get()) != 0 || !fd.close()) {
    result = Failure(WriteOutcome::kSyncFailed, result.written, errno);
  } else if (::rename(temp_path.c_str(), path.c_str()) != 0) {
    result = Failure(WriteOutcome::kOpenFailed, result.written, errno);
  } else {
    if (!SyncDirectory(directory)) return Failure(WriteOutcome::kSyncFailed, size, errno);
    return result;
  }
  fd.close();
  ::unlink(temp_path.c_str());
  return result;
}

WriteResult WriteFileAppending(const std::string& path, const uint8_t* data, size_t size) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (fd.get() < 0) return Failure(WriteOutcome::kOpenFailed, 0, errno);
  WriteResult result;
  result.written = WriteAll(fd.get(), data, size);
  if (result.written < size) return Failure(WriteOutcome::kShortWrite, result.written, errno);
  if (::fsync(fd.get()) != 0 || !fd.close()) {
    return Failure(WriteOutcome::kSyncFailed, result.written, errno);
  }
  return result;
}

}  // namespace quib
