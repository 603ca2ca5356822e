// Names of the writable directory resolved beneath its root without following symbolic
// links.
//
// The writable directory is shared with whatever else runs as the user, so a link planted in
// it (a folder "saves" pointing at the home directory) must not lead the engine's reads,
// listings, writes, renames or deletions outside. Every name is walked component by
// component from a descriptor of the root with the *at calls and O_NOFOLLOW: a symbolic link
// met anywhere on the way, the last component included, refuses the operation with a
// "Storage:" log line. The root itself is opened normally and may be a link. On Windows the
// walk goes by path and refuses every reparse point (symbolic links and junctions) it meets.
//
// Names are relative, "/"-separated and confined; the empty name and "." components are
// refused like "..", so no operation can name the root itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/os_file_helpers.h"
#include "storage/os_files.h"
#include "storage/storage_container.h"

namespace quib {

enum class BeneathLookup {
  kExact,                // every component as written
  kIgnoringCase,         // a missing component falls back to a match without regard to case
  kCreatingDirectories,  // missing directories on the way are created (mode 0700)
};

// An entry beneath the root: its directory, open, and its name there (as found on the disk).
// The entry itself may not exist yet; if it does, it is no symbolic link (unless asked for).
struct BeneathName {
#ifdef _WIN32
  // Windows: the directory's path (root + the components found), which the walk checked to
  // hold no reparse point.
  std::string parent;
#else
  FileDescriptor parent;
#endif
  std::string last;
  std::string shown;  // root + relative name, for log lines
};

// root is the absolute root path ending in "/". operation names the caller in log lines.
// On failure errno says why: ELOOP for a link, EINVAL for a refused name.
// With final_link the last component may itself be a link (for deleting the link itself).
std::optional<BeneathName> ResolveBeneath(const std::string& root, std::string_view relative,
                                          BeneathLookup lookup, const char* operation,
                                          bool final_link = false);

// Lists the entries of the directory that directory names (the root itself when empty) whose
// names match pattern (MatchesDirectoryWildcard), as ListDirectory does. Symbolic links are
// neither files nor directories: they are left out. 0 (logged when a link or a bad name was
// the cause) when the directory is missing.
int SearchBeneath(const std::string& root, std::string_view directory, std::string_view pattern,
                  const char* operation, SearchResults& results, bool want_files,
                  bool want_directories);
// Deletes the files of that directory whose names match pattern; returns how many.
int RemoveFilesBeneath(const std::string& root, std::string_view directory,
                       std::string_view pattern, const char* operation);

// Fills info when the entry exists.
bool StatBeneath(const BeneathName& name, FileInfo& info);
// Opens the entry with flags (O_NOFOLLOW and O_CLOEXEC are added; new files get mode 0600);
// directories are never opened as files.
FileDescriptor OpenBeneath(const BeneathName& name, int flags);
// fdopen of a descriptor (taken over) with a C runtime mode; null on failure.
FilePtr FileFromDescriptor(FileDescriptor fd, const char* mode);

// As WriteFileReplacing and WriteFileAppending, for the entry.
WriteResult WriteReplacingBeneath(const BeneathName& name, const uint8_t* data, size_t size);
WriteResult WriteAppendingBeneath(const BeneathName& name, const uint8_t* data, size_t size);

// Renames without ever replacing an existing entry.
bool RenameBeneath(const BeneathName& from, const BeneathName& to);

// Deletes a file; a symbolic link (resolved with final_link) is deleted as a link.
bool DeleteBeneath(const BeneathName& name);
// Creates the directory (mode 0700).
bool CreateDirectoryBeneath(const BeneathName& name);
// Removes the directory, emptied first when recursive. A symbolic link to a directory
// (resolved with final_link) is removed as a link, never emptied.
bool RemoveDirectoryBeneath(const BeneathName& name, bool recursive);

}  // namespace quib
