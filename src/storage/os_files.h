// The engine's only contact with the operating system's file and folder calls. Every other
// part of storage goes through these functions.
//
// Paths are UTF-8 inside the engine, and on Linux the system calls take UTF-8 paths as they
// are, so no wide-character conversion happens here. Paths are never cut: a path the system
// cannot take (longer than PATH_MAX) makes the call fail.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/storage.h"
#include "storage/storage_container.h"

namespace quib {

// Directories the engine creates hold the user's data: only the user may enter them.
inline constexpr mode_t kUserDirectoryMode = 0700;

// True when path is too long to be handed to the system.
bool IsPathTooLong(std::string_view path);

// path resolved against the working directory ("\" read as "/", "." and ".." resolved
// textually, symbolic links left alone), normalised; the working directory for an empty
// path. Empty when the working directory is unknown or the result would be too long.
std::string AbsolutePath(std::string_view path);

// Fills info (size, -1 for a directory) when path exists; symbolic links are followed.
// A file of 2 GiB or more is refused with a log line, as its size does not fit FileInfo.
bool StatPath(const std::string& path, FileInfo& info);

// Lists the entries of the directory part of path_pattern whose names match its last
// component (MatchesDirectoryWildcard), skipping "." and "..". Each wanted entry whose name
// is not yet in results is added; returns how many were added.
int ListDirectory(std::string_view path_pattern, SearchResults& results, bool want_files,
                  bool want_directories);

// path itself when it exists; otherwise root joined with relative where every missing
// component is replaced by the entry of its directory whose name matches without regard to
// ASCII case (the alphabetically first one when several do). Empty when there is none.
// relative must be confined (IsConfinedName).
std::optional<std::string> FindPathIgnoringCase(std::string_view root, std::string_view relative);

// True when path names an existing file or directory (symbolic links followed).
bool PathExists(const std::string& path);

// The entry of directory whose name equals name without regard to ASCII case (the
// alphabetically first one when several do); empty when there is none or the directory can't
// be read.
std::optional<std::string> FindEntryIgnoringCase(const std::string& directory,
                                                 std::string_view name);

// Opens a file with a C runtime mode ("rb", "wb", "at", ...); "t" is accepted and means
// nothing here. Directories are never opened. The handle is not inherited by child processes.
FilePtr OpenFile(const std::string& path, const char* mode);

// Removes an empty directory. A symbolic link to a directory is removed as a link.
bool RemoveDirectoryPath(const std::string& path);

// Deletes everything inside a directory, depth first, giving up at the first failure.
// Symbolic links are deleted as links and never followed, so nothing outside the directory
// is touched. A path that is itself a symbolic link has nothing of its own to empty: true.
bool RemoveDirectoryContents(const std::string& path);

// Renames a file or directory. Never replaces an existing entry at new_path.
bool RenamePath(const std::string& old_path, const std::string& new_path);

// Deletes a file (never a directory).
bool DeletePath(const std::string& path);

// Creates one directory with kUserDirectoryMode.
bool CreateDirectoryPath(const std::string& path);

enum class WriteOutcome {
  kDone,
  kOpenFailed,  // the file (or its temporary file) could not be created or put in place
  kShortWrite,  // fewer bytes than asked reached the file
  kSyncFailed,  // the data could not be flushed to the disk
};

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::kDone;
  size_t written = 0;  // bytes that reached the file
  int error = 0;       // errno of the failure
};

// Replaces the file at path with data: written to a temporary file in the same directory,
// flushed to the disk, renamed over path, and the directory flushed. On any failure the
// temporary file is removed and the old file is left as it was. A file that existed keeps
// its permissions; a new one is readable by the user only.
WriteResult WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size);

// Appends data to the file at path (created when missing) and flushes it to the disk.
WriteResult WriteFileAppending(const std::string& path, const uint8_t* data, size_t size);

}  // namespace quib
