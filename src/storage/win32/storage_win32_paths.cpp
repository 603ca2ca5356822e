/*
 * Bridges the engine's "/"-separated UTF-8 paths and the wide Win32 and C runtime calls: path
 * conversion, attribute queries, file size limits, errno mapping, directory enumeration, a
 * case-insensitive name lookup and whole-buffer writes. Attribute data from PathAttributes or
 * ForEachDirectoryEntry goes to IsDirectory, IsReparsePoint and InfoOfAttributes. The write paths
 * call WriteWhole and then CommitAndClose on the same descriptor, which the second call consumes.
 */
#include "storage/win32/storage_win32_paths.h"

#include <cerrno>
#include <cstdint>
#include <limits>

#include "base/win32_text.h"
#include "diag/log.h"
#include "storage/os_files.h"

namespace quib {

std::wstring WidePath(const std::string& path) { return WidenUtf8(path); }

bool PathAttributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  std::wstring wide = WidePath(path);
  // An empty wide path is reported as missing without calling Win32.
  return !wide.empty() && GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data);
}

bool IsReparsePoint(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsDirectory(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool InfoOfAttributes(const std::string& path, DWORD attributes, DWORD size_high, DWORD size_low,
                      FileInfo& info) {
  // Directories get size -1 and never fail the size check.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.size = -1;
    return true;
  }
  // Example: size_high 1 and size_low 0 make 4 GiB, which is refused; 2147483647 bytes is the
  // largest size accepted.
  uint64_t size = (uint64_t{size_high} << 32) | size_low;
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    LogPrintf("Storage: %s is 2 GiB or larger, which the engine can't handle; ignored.", path.c_str());
    return false;
  }
  info.size = static_cast<int32_t>(size);
  return true;
}

int ErrnoOfLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      // Any error not listed here becomes EIO.
      return EIO;
  }
}

}  // namespace quib

#include <io.h>

#include "base/ascii.h"

namespace quib {

bool ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const std::string&, const WIN32_FIND_DATAW&)>& visit) {
  std::wstring pattern = WidePath(directory + "/*");
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  // A search that matches nothing counts as success with no visits; any other failure returns
  // false.
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::wstring_view wide(data.cFileName);
    // continue in a do-while goes to the condition, so FindNextFileW still advances past "." and
    // "..".
    if (wide == L"." || wide == L"..") continue;
    visit(NarrowToUtf8(wide), data);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

std::optional<std::string> FindEntryIgnoringCase(const std::string& directory, std::string_view name) {
  std::optional<std::string> best;
  ForEachDirectoryEntry(directory, [&](const std::string& entry, const WIN32_FIND_DATAW&) {
    // When several entries differ only in case, the byte-wise smallest wins ("Data" before
    // "data"), so the result does not depend on enumeration order.
    if (EqualsIgnoringCase(entry, name) && (!best || entry < *best)) best = entry;
  });
  return best;
}

size_t WriteWhole(int fd, const uint8_t* data, size_t size) {
  size_t written = 0;
  while (written < size) {
    // Chunks are capped at 1 GiB so the count fits _write's unsigned parameter and its int result.
    size_t chunk = size - written < (1u << 30) ? size - written : (1u << 30);
    int n = _write(fd, data + written, static_cast<unsigned>(chunk));
    // An error or a zero-byte write ends the loop with a short count, leaving errno as _write set
    // it.
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written;
}

bool CommitAndClose(int fd) {
  // The descriptor is closed even when the commit fails, so it never stays open.
  bool committed = _commit(fd) == 0;
  return (_close(fd) == 0) && committed;
}

}  // namespace quib
