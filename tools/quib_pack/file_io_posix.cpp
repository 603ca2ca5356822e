// Whole-file reading and the atomic output on POSIX descriptors.
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tool_error.h"

namespace quib {
namespace {

// Must run right after the failing call, before anything else can change errno.
std::string SystemError(const std::string& what, const std::filesystem::path& path) {
  return what + " " + Quoted(path) + ": " + std::strerror(errno);
}

// Closes the descriptor on every way out, throws included; -1 means there is nothing to close.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw ToolError(SystemError("can't open", path));
  struct stat file_stat {};
  if (::fstat(file.fd, &file_stat) != 0) throw ToolError(SystemError("can't read", path));
  if (!S_ISREG(file_stat.st_mode)) throw ToolError(Quoted(path) + " is not a regular file");
  // kLargestFile is the largest size accepted, so a file of 2^31 - 1 bytes passes and 2^31 is
  // refused.
  if (static_cast<uint64_t>(file_stat.st_size) > kLargestFile) {
    throw ToolError(Quoted(path) + " is 2 GiB or larger; the engine can't load it");
  }
  std::vector<uint8_t> data(static_cast<size_t>(file_stat.st_size));
  size_t done = 0;
  // read may return fewer bytes than asked, so it loops until the buffer is full; a 0 before then
  // means the file shrank after fstat.
  while (done < data.size()) {
    ssize_t n = ::read(file.fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(SystemError("can't read", path));
    if (n == 0) throw ToolError(Quoted(path) + " became shorter while it was read");
    done += static_cast<size_t>(n);
  }
  return data;
}

AtomicOutput::AtomicOutput(std::filesystem::path path)
    : path_(std::move(path)), temporary_(path_.string() + ".part") {
  // O_TRUNC discards a .part left by an earlier run; keeping the file beside the target keeps the
  // later rename within one file system.
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throw ToolError(SystemError("can't create", temporary_));
}

// commit() sets fd_ to -1, so only an uncommitted output is closed and deleted here.
AtomicOutput::~AtomicOutput() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicOutput::writeAt(uint64_t offset, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    // Absolute offsets let a caller fill an earlier region after later data; size_ only grows to
    // the furthest end written.
    ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write also counts as failure, so the loop can't spin forever.
    if (n <= 0) throw ToolError(SystemError("can't write", temporary_));
    done += static_cast<size_t>(n);
  }
  size_ = std::max(size_, offset + size);
}

void AtomicOutput::commit() {
  // fsync puts the data on disk before the rename makes the file visible under its final name; fd_
  // is cleared before close so the destructor never closes it a second time.
  if (::fsync(fd_) != 0) throw ToolError(SystemError("can't write", temporary_));
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    ::unlink(temporary_.c_str());
    throw ToolError(SystemError("can't write", temporary_));
  }
  // On POSIX, rename atomically replaces any existing file at path_.
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::string message = SystemError("can't write", path_);
    ::unlink(temporary_.c_str());
    throw ToolError(message);
  }
}

}  // namespace quib
