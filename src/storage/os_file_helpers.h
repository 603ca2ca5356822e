// Small pieces shared by the storage's file-system code (os_files and beneath_root): owned
// descriptors and directory streams, whole writes, directory listings and the FileInfo of a
// stat result. Used inside storage only.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/os_files.h"
#include "storage/storage_container.h"

namespace quib {

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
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

bool IsDotOrDotDot(const char* name);

// The names in a directory, "." and ".." left out.
std::optional<std::vector<std::string>> ReadDirectoryNames(DIR* dir);
// The entry of dir whose name equals name without regard to ASCII case (the alphabetically
// first one when several do); nothing when none does or the directory can't be read.
std::optional<std::string> FindNameIgnoringCase(DIR* dir, std::string_view name);

// False, with a log line naming path, for a file of 2 GiB or more (its size does not fit
// FileInfo); true for directories and smaller files.
bool SizeFits(const std::string& path, const struct stat& st);
FileInfo InfoOf(const struct stat& st);

// Writes until everything is written or the system refuses more; returns the bytes written
// (errno tells why when that is short).
size_t WriteAll(int fd, const uint8_t* data, size_t size);

// Empties the directory open as fd (the descriptor is taken over), depth first, deleting
// symbolic links as links and never following them.
bool EmptyDirectory(int fd);

// The file name in the directory open as dir_fd replaced with data: written to a temporary
// file of a fresh name beside it, flushed, renamed over it, and the directory flushed. On any
// failure the temporary file is removed and the old file is left as it was. A file that
// existed keeps its permissions; a new one is readable by the user only.
WriteResult ReplaceFileAt(int dir_fd, const std::string& name, const uint8_t* data,
                          size_t size);
// Appends data to name in dir_fd (created, mode 0600, when missing) and flushes it.
// extra_flags are added to the open (O_NOFOLLOW).
WriteResult AppendFileAt(int dir_fd, const std::string& name, const uint8_t* data, size_t size,
                         int extra_flags);
// Renames from (in from_fd) to to (in to_fd) without ever replacing an existing entry.
bool RenameAt(int from_fd, const std::string& from, int to_fd, const std::string& to);

}  // namespace quib
