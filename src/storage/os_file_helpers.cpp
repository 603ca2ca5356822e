/*
 * Descriptor-level helpers shared by the path-based and beneath-root file code. Directory listings
 * are read whole before they are used. Trees are emptied through directory descriptors with links
 * never followed. A file is replaced by writing a temporary sibling, flushing it and renaming it
 * over the target. Renames never replace an existing entry, with fallbacks for file systems that
 * lack the no-replace flag.
 */
#include "storage/os_file_helpers.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <limits>

#include "base/ascii.h"
#include "diag/log.h"

namespace quib {
namespace {
// 2147483647, the largest size that the int32_t cast in InfoOf keeps intact, so files of 2 GiB and
// more are refused.
constexpr int64_t kLargestFileSize = std::numeric_limits<int32_t>::max();

}  // namespace

bool IsDotOrDotDot(const char* name) {
  // ".x" and "..x" are ordinary names; only "." and ".." are true.
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::optional<std::vector<std::string>> ReadDirectoryNames(DIR* dir) {
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error, so errno, cleared before each call,
  // tells them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
    errno = 0;
  }
  if (errno != 0) return std::nullopt;
  return names;
}

std::optional<std::string> FindNameIgnoringCase(DIR* dir, std::string_view name) {
  std::optional<std::vector<std::string>> names = ReadDirectoryNames(dir);
  if (!names) return std::nullopt;
  std::optional<std::string> best;
  for (std::string& entry : *names) {
    // Picks the lexicographically smallest match so the result doesn't depend on readdir order.
    // With "save" and "Save" present, "Save" wins because 'S' sorts before 's'.
    if (EqualsIgnoringCase(entry, name) && (!best || entry < *best)) best = std::move(entry);
  }
  return best;
}

bool SizeFits(const std::string& path, const struct stat& st) {
  // Directories always pass, whatever st_size says.
  if (S_ISDIR(st.st_mode) || st.st_size <= kLargestFileSize) return true;
  LogPrintf("Storage: %s is 2 GiB or larger, which the engine can't handle; ignored.",
            path.c_str());
  return false;
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  // -1 marks a directory; file sizes fit because SizeFits was checked before this is called.
  info.size = S_ISDIR(st.st_mode) ? -1 : static_cast<int32_t>(st.st_size);
  return info;
}

size_t WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      // An interrupted write is retried. A write of zero bytes is treated as an EIO failure so
      // errno explains the short count.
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

bool EmptyDirectory(int fd) {
  // On success the stream owns fd. On failure it is closed here so the "taken over" contract holds
  // either way.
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
    // Without following links, a symbolic link reports its own type and is removed by the plain
    // unlinkat below, never entered.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW: if the entry was swapped for a link since fstatat, the open fails.
      int sub = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The recursive call owns sub. Any failure stops the whole emptying, leaving the entries
      // that were already deleted gone.
      if (sub < 0 || !EmptyDirectory(sub)) return false;
      // The subdirectory can only be removed once it has been emptied.
      if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0) return false;
    } else if (::unlinkat(dir_fd, name.c_str(), 0) != 0) {
      return false;
    }
  }
  return true;
}


WriteResult ReplaceFileAt(int dir_fd, const std::string& name, const uint8_t* data,
                          size_t size) {
  // A temporary file of a fresh name beside the target, renamed over it once complete.
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::string temp;
  FileDescriptor fd;
  // O_EXCL guarantees a fresh file. A taken name (EEXIST) draws a new random suffix, up to 100
  // times; any other error stops at once.
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    char suffix[17];
    // Sixteen hex digits plus the terminating zero fill the 17 bytes exactly.
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temp = std::string(".quib-save-") + suffix;
    fd = FileDescriptor(::openat(dir_fd, temp.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0 && errno != EEXIST) break;
  }
  if (fd.get() < 0) return WriteResult{WriteOutcome::kOpenFailed, 0, errno};

  struct stat old_file;
  // Only an existing regular file passes its permission bits on. Otherwise the 0600 given to
  // openat stays.
  if (::fstatat(dir_fd, name.c_str(), &old_file, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(old_file.st_mode)) {
    ::fchmod(fd.get(), old_file.st_mode & 07777);
  }
  WriteResult result;
  result.written = WriteAll(fd.get(), data, size);
  if (result.written < size) {
    result = WriteResult{WriteOutcome::kShortWrite, result.written, errno};
  } else if (::fsync(fd.get()) != 0 || !fd.close()) {
    result = WriteResult{WriteOutcome::kSyncFailed, result.written, errno};
  } else if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) {
    result = WriteResult{WriteOutcome::kOpenFailed, result.written, errno};
  } else {
    // Flushing the directory makes the rename itself durable. The temporary name no longer exists,
    // so there is nothing to clean up.
    if (::fsync(dir_fd) != 0) return WriteResult{WriteOutcome::kSyncFailed, size, errno};
    return result;
  }
  // Every failure reaches this point with the target untouched. Closing again is harmless after an
  // earlier close, and the temporary file is removed.
  fd.close();
  ::unlinkat(dir_fd, temp.c_str(), 0);
  return result;
}

WriteResult AppendFileAt(int dir_fd, const std::string& name, const uint8_t* data, size_t size,
                         int extra_flags) {
  // O_APPEND puts each write at the current end of the file.
  FileDescriptor fd(::openat(dir_fd, name.c_str(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | extra_flags, 0600));
  if (fd.get() < 0) return WriteResult{WriteOutcome::kOpenFailed, 0, errno};
  WriteResult result;
  result.written = WriteAll(fd.get(), data, size);
  if (result.written < size) return WriteResult{WriteOutcome::kShortWrite, result.written, errno};
  if (::fsync(fd.get()) != 0 || !fd.close()) {
    return WriteResult{WriteOutcome::kSyncFailed, result.written, errno};
  }
  return result;
}

bool RenameAt(int from_fd, const std::string& from, int to_fd, const std::string& to) {
  const char* old_name = from.c_str();
  const char* new_name = to.c_str();
  // EINVAL or ENOSYS mean the flag or the call is unsupported, and only those fall back. Other
  // errors, such as EEXIST for a taken name, are final.
  if (::renameat2(from_fd, old_name, to_fd, new_name, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing. A file is linked under its new name
  // (which fails when the name is taken) and then unlinked under the old one.
  struct stat st;
  if (::fstatat(from_fd, old_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // linkat fails with EEXIST when new_name exists, so nothing is replaced. After it succeeds,
    // only the old name is unlinked.
    if (::linkat(from_fd, old_name, to_fd, new_name, 0) == 0) {
      return ::unlinkat(from_fd, old_name, 0) == 0;
    }
    // Other link failures, like every directory, go on to the check-then-rename path.
    if (errno == EEXIST) return false;
  }
  // No hard links here either: check, then rename.
  if (::fstatat(to_fd, new_name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
  return ::renameat(from_fd, old_name, to_fd, new_name) == 0;
}

}  // namespace quib
