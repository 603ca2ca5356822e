// Whole-file reading and the atomic output on Windows: C runtime descriptors opened with wide
// names in binary mode, the finished file moved over the old one by MoveFileExW.
#include "file_io.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "storage/win32/storage_win32_paths.h"
#include "tool_error.h"

namespace quib {
namespace {

// Joins what, the quoted path and the C runtime's text for error. For example, what "can't open"
// and path a.txt give "can't open", then the quoted name, then ": " and that text.
std::string SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + Quoted(path) + ": " + std::strerror(error);
}

// Closes the descriptor when the scope ends, so every throw in ReadWholeFile releases it. A
// negative fd from a failed open is skipped.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) _close(fd);
  }
};

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  // _O_BINARY keeps the bytes as they are, with no CR/LF translation, and _O_NOINHERIT keeps the
  // descriptor out of child processes.
  FdCloser file{_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT)};
  if (file.fd < 0) throw ToolError(SystemError("can't open", path, errno));
  struct _stat64 file_stat {};
  if (_fstat64(file.fd, &file_stat) != 0) throw ToolError(SystemError("can't read", path, errno));
  // Only regular files are read, because the size reported by _fstat64 is what sizes the buffer
  // below.
  if (!(file_stat.st_mode & _S_IFREG)) throw ToolError(Quoted(path) + " is not a regular file");
  if (static_cast<uint64_t>(file_stat.st_size) > kLargestFile) {
    throw ToolError(Quoted(path) + " is 2 GiB or larger; the engine can't load it");
  }
  std::vector<uint8_t> data(static_cast<size_t>(file_stat.st_size));
  size_t done = 0;
  while (done < data.size()) {
    // _read takes an unsigned count and returns an int, so each call asks for at most INT_MAX
    // bytes to keep its result representable.
    unsigned chunk = static_cast<unsigned>(std::min<size_t>(data.size() - done, INT_MAX));
    int n = _read(file.fd, data.data() + done, chunk);
    if (n < 0) throw ToolError(SystemError("can't read", path, errno));
    // A zero return before the stat size is reached means the file ended early, that is, it shrank
    // after _fstat64.
    if (n == 0) throw ToolError(Quoted(path) + " became shorter while it was read");
    done += static_cast<size_t>(n);
  }
  return data;
}

AtomicOutput::AtomicOutput(std::filesystem::path path)
    : path_(std::move(path)), temporary_(path_.wstring() + L".part") {
  // _O_TRUNC empties a .part file left over from an earlier run.
  fd_ = _wopen(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
  if (fd_ < 0) throw ToolError(SystemError("can't create", temporary_, errno));
}

// commit sets fd_ to -1 first, so only an output that was never committed gets here and loses its
// temporary file.
AtomicOutput::~AtomicOutput() {
  if (fd_ >= 0) {
    _close(fd_);
    _wunlink(temporary_.c_str());
  }
}

void AtomicOutput::writeAt(uint64_t offset, const void* data, size_t size) {
  if (_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0 ||
      WriteWhole(fd_, static_cast<const uint8_t*>(data), size) != size) {
    throw ToolError(SystemError("can't write", temporary_, errno));
  }
  // size_ holds the highest end written so far, so a later write back at offset 0 never shrinks
  // it.
  size_ = std::max(size_, offset + size);
}

void AtomicOutput::commit() {
  // fd_ is cleared before CommitAndClose so the destructor neither closes the descriptor again nor
  // deletes the file. The failure paths below unlink the temporary themselves.
  int fd = fd_;
  fd_ = -1;
  if (!CommitAndClose(fd)) {
    // errno is saved before _wunlink can change it.
    int error = errno;
    _wunlink(temporary_.c_str());
    throw ToolError(SystemError("can't write", temporary_, error));
  }
  // MOVEFILE_REPLACE_EXISTING lets an existing destination be replaced by the rename, and
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
  if (!MoveFileExW(temporary_.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The message is built before _wunlink, which can change the last error.
    std::string message = SystemError("can't write", path_, ErrnoOfLastError());
    _wunlink(temporary_.c_str());
    throw ToolError(message);
  }
}

}  // namespace quib
