/*
 * Implements pread and pwrite for Windows on the descriptor's underlying handle. The offset
 * travels in an OVERLAPPED, so the descriptor's own position is left alone, and Win32 failures are
 * mapped to errno values.
 */
#include "base/posix_compat.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

OVERLAPPED At(off_t offset) {
  OVERLAPPED overlapped = {};
  overlapped.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return overlapped;
}

// Caps one call at 0x40000000 bytes so the DWORD length never truncates; a larger request gets a
// short count back.
DWORD Chunk(size_t size) { return size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size); }

}  // namespace

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED overlapped = At(offset);
  DWORD read = 0;
  if (!ReadFile(file, data, Chunk(size), &read, &overlapped)) {
    // Reading at or past the end reports 0, like POSIX end of file.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return static_cast<ssize_t>(read);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED overlapped = At(offset);
  DWORD written = 0;
  if (!WriteFile(file, data, Chunk(size), &written, &overlapped)) {
    errno = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
    return -1;
  }
  return static_cast<ssize_t>(written);
}
