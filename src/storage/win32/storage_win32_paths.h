// Paths for the wide Win32 file calls, shared by the storage's Windows code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "storage/storage_container.h"

namespace quib {

// The UTF-8 path as the wide calls take it ("/" kept: Win32 reads it as "\").
std::wstring WidePath(const std::string& path);
// The attributes of path without following a final reparse point; false when missing.
bool PathAttributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data);
bool IsReparsePoint(const WIN32_FILE_ATTRIBUTE_DATA& data);
bool IsDirectory(const WIN32_FILE_ATTRIBUTE_DATA& data);
// The FileInfo of an entry; false, with a log line naming path, for a file of 2 GiB or more.
bool InfoOfAttributes(const std::string& path, DWORD attributes, DWORD size_high, DWORD size_low,
                      FileInfo& info);
// errno for the thread's last Win32 error.
int ErrnoOfLastError();

}  // namespace quib

#include <functional>
#include <optional>
#include <string_view>

namespace quib {

// Calls visit for each entry of directory ("." and ".." left out) with its UTF-8 name; false
// when the directory can't be read.
bool ForEachDirectoryEntry(const std::string& directory,
                           const std::function<void(const std::string&, const WIN32_FIND_DATAW&)>& visit);
// Writes until everything is written or the C runtime refuses more; returns the bytes written.
size_t WriteWhole(int fd, const uint8_t* data, size_t size);
// Flushes and closes a C runtime descriptor; false when either failed.
bool CommitAndClose(int fd);

}  // namespace quib
