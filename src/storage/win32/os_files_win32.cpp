// The storage's file and folder calls on Windows, through the wide Win32 and C runtime calls.
// Paths stay "/"-separated UTF-8 inside the engine; "C:/games/x" is absolute.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/posix_compat.h"
#include "base/win32_text.h"
#include "diag/log.h"
#include "storage/directory_wildcard.h"
#include "storage/os_files.h"
#include "storage/storage_path.h"
#include "storage/win32/storage_win32_paths.h"

namespace quib {

// True for files, directories and links alike. Any attribute query that fails counts as missing.
bool PathExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return PathAttributes(path, data);
}

namespace {

// Accepts only "/" as the leading separator, not "\"; AbsolutePath calls this on text that
// NormalizePath has already converted.
bool IsAbsolute(std::string_view path) {
  return path.starts_with('/') || (path.size() >= 2 && path[1] == ':');
}

// Entries are gathered first and removed only after ForEachDirectoryEntry has closed its search,
// so nothing is deleted while it is still being enumerated.
bool EmptyDirectoryAt(const std::string& path) {
  bool ok = true;
  std::vector<std::pair<std::string, DWORD>> entries;
  if (!ForEachDirectoryEntry(path, [&](const std::string& name, const WIN32_FIND_DATAW& data) {
        entries.emplace_back(name, data.dwFileAttributes);
      })) {
    return false;
  }
  for (const auto& [name, attributes] : entries) {
    std::wstring wide = WidePath(path + "/" + name);
    // Only real subdirectories are recursed into. A directory reparse point is removed as a link
    // in the next branch, and everything else goes through DeleteFileW.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      if (!EmptyDirectoryAt(path + "/" + name) || !RemoveDirectoryW(wide.c_str())) ok = false;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or directory link goes as a link; what it points to is left alone.
      if (!RemoveDirectoryW(wide.c_str())) ok = false;
    } else if (!DeleteFileW(wide.c_str())) {
      ok = false;
    }
    // Removal stops at the first entry that can't be removed, and the remaining entries are left
    // in place.
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Counts UTF-8 bytes, not wide characters. A result of 260 bytes or more (MAX_PATH) is rejected.
bool IsPathTooLong(std::string_view path) { return path.size() >= MAX_PATH; }

// Empty and relative paths are joined to the working directory. Then "." and ".." are resolved by
// text alone, without touching the file system. Returns "" when the working directory can't be
// read or the result is too long.
std::string AbsolutePath(std::string_view path) {
  std::string text = NormalizePath(path);
  std::string full;
  if (text.empty() || !IsAbsolute(text)) {
    // A length of 0 makes the call return the size needed, terminator included; the second call
    // fills the buffer.
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring cwd(length, L'\0');
    if (length == 0 || GetCurrentDirectoryW(length, cwd.data()) == 0) {
      LogPrintf("Storage: can't read the working directory (error %lu).", GetLastError());
      return std::string();
    }
    // Cuts the string at the terminator the call wrote.
    cwd.resize(wcslen(cwd.c_str()));
    full = NarrowToUtf8(cwd);
    for (char& c : full) {
      if (c == '\\') c = '/';
    }
    full += '/';
  }
  full += text;
  // Textual resolution: ".." takes away the component before it. The drive ("C:") stays.
  std::string prefix;
  // Example: "C:/games/../x" splits into prefix "C:" and "/games/../x", which resolves to "C:/x".
  if (full.size() >= 2 && full[1] == ':') {
    prefix = full.substr(0, 2);
    full = full.substr(2);
  }
  std::vector<std::string_view> parts;
  std::string_view rest(full);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // A ".." at the root is dropped: "/../a" gives "/a".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result = prefix;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  // When every component was consumed, the root is written as "/" or "C:/".
  if (result.size() == prefix.size()) result.push_back('/');
  if (IsPathTooLong(result)) {
    LogPrintf("Storage: path too long (%zu bytes): %.200s...", result.size(), result.c_str());
    return std::string();
  }
  return result;
}

bool StatPath(const std::string& path, FileInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!PathAttributes(path, data)) return false;
  return InfoOfAttributes(path, data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, info);
}

// path_pattern is split into a directory and a last-component pattern. "*.txt" lists "."; "/x"
// lists "/", because DirectoryPart returns "" for a slash at position 0.
int ListDirectory(std::string_view path_pattern, SearchResults& results, bool want_files,
                  bool want_directories) {
  std::string_view directory_part = DirectoryPart(path_pattern);
  if (directory_part.empty()) directory_part = path_pattern.starts_with('/') ? "/" : ".";
  const std::string directory(directory_part);
  std::string_view pattern = LastComponent(path_pattern);
  int added = 0;
  ForEachDirectoryEntry(directory, [&](const std::string& name, const WIN32_FIND_DATAW& data) {
    // A name already in results is left as it was and not counted, so whoever filled it first
    // wins. Directories get size -1 from InfoOfAttributes.
    if (!MatchesDirectoryWildcard(pattern, name) || results.contains(name)) return;
    bool is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_directory ? !want_directories : !want_files) return;
    FileInfo info;
    if (!InfoOfAttributes(directory + "/" + name, data.dwFileAttributes, data.nFileSizeHigh,
                          data.nFileSizeLow, info)) {
      return;
    }
    results.emplace(name, info);
    ++added;
  });
  return added;
}

FilePtr OpenFile(const std::string& path, const char* mode) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // An existing directory is refused before the C runtime sees the path.
  if (PathAttributes(path, data) && IsDirectory(data)) return nullptr;
  // Always binary ("t" means nothing here either) and never inherited ("N").
  std::wstring runtime_mode;
  // Example: "r+t" becomes L"r+bN".
  for (const char* c = mode; *c; ++c) {
    if (*c != 't' && *c != 'b') runtime_mode += static_cast<wchar_t>(*c);
  }
  runtime_mode += L"bN";
  return FilePtr(_wfopen(WidePath(path).c_str(), runtime_mode.c_str()));
}

bool RemoveDirectoryPath(const std::string& path) { return RemoveDirectoryW(WidePath(path).c_str()) != 0; }

bool RemoveDirectoryContents(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!PathAttributes(path, data)) return false;
  // A missing path fails. A link is reported as emptied without anything under its target being
  // touched.
  if (IsReparsePoint(data)) return true;  // a link has nothing of its own to empty
  return EmptyDirectoryAt(path);
}

bool RenamePath(const std::string& old_path, const std::string& new_path) {
  // Without MOVEFILE_REPLACE_EXISTING an existing entry at new_path makes the call fail.
  return MoveFileExW(WidePath(old_path).c_str(), WidePath(new_path).c_str(), 0) != 0;
}

bool DeletePath(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

bool CreateDirectoryPath(const std::string& path) { return CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0; }

// The temporary file sits in the target's own directory, so the final MoveFileExW is a rename
// within one directory. A path without "/" uses ".".
WriteResult WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  // A temporary file of a fresh name beside the target, moved over it once complete.
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::string temp;
  int fd = -1;
  // Up to 100 random names are tried. _O_EXCL makes a taken name fail with EEXIST, and that is the
  // only error that leads to another attempt.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[17];
    // Sixteen hex digits of a 64-bit value; suffix has room for them plus the terminator.
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temp = directory + "/.quib-save-" + suffix;
    fd = _wopen(WidePath(temp).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | O_CLOEXEC, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return WriteResult{WriteOutcome::kOpenFailed, 0, errno};
  WriteResult result;
  result.written = WriteWhole(fd, data, size);
  if (result.written < size) {
    // _write may stop without setting errno, in which case EIO is reported.
    result = WriteResult{WriteOutcome::kShortWrite, result.written, errno ? errno : EIO};
    _close(fd);
  } else if (!CommitAndClose(fd)) {
    result = WriteResult{WriteOutcome::kSyncFailed, result.written, errno};
  } else if (!MoveFileExW(WidePath(temp).c_str(), WidePath(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // A failed move is reported as kOpenFailed, with the Win32 error mapped to errno.
    result = WriteResult{WriteOutcome::kOpenFailed, result.written, ErrnoOfLastError()};
  } else {
    return result;
  }
  // Every failure after the temporary file was created removes it, and the target keeps its old
  // contents.
  DeleteFileW(WidePath(temp).c_str());
  return result;
}

// Writes in place with no temporary file: the file is created if missing, and a short write leaves
// the bytes written so far appended.
WriteResult WriteFileAppending(const std::string& path, const uint8_t* data, size_t size) {
  int fd = _wopen(WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | O_CLOEXEC, _S_IREAD | _S_IWRITE);
  if (fd < 0) return WriteResult{WriteOutcome::kOpenFailed, 0, errno};
  WriteResult result;
  result.written = WriteWhole(fd, data, size);
  if (result.written < size) {
    int error = errno ? errno : EIO;
    _close(fd);
    return WriteResult{WriteOutcome::kShortWrite, result.written, error};
  }
  if (!CommitAndClose(fd)) return WriteResult{WriteOutcome::kSyncFailed, result.written, errno};
  return result;
}

}  // namespace quib
