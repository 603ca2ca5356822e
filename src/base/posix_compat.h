// The few POSIX descriptor calls the engine's file code uses, on Windows too: mingw-w64's C
// runtime has open, read, write and close, and this header adds what it lacks. On Windows:
//   - O_CLOEXEC becomes "not inherited, binary": every engine open asks for O_CLOEXEC, and
//     the engine's files are bytes, never text with translated line ends;
//   - O_NOFOLLOW is 0: the C runtime cannot refuse a link; the storage's Windows code checks
//     for reparse points itself;
//   - fsync is _commit; pread and pwrite read and write at an offset without moving the
//     descriptor's position (ReadFile and WriteFile with an OVERLAPPED offset).
// On other systems it only includes the POSIX headers.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <unistd.h>

#ifdef O_CLOEXEC
#undef O_CLOEXEC
#endif
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
inline int fsync(int fd) { return _commit(fd); }
ssize_t pread(int fd, void* data, size_t size, off_t offset);
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset);
#else
#include <unistd.h>
#endif
