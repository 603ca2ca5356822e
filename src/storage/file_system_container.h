// A directory mounted as a storage container. The writable container is one of these, and
// the scripts' file operations reach it through the methods below Load.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "storage/beneath_root.h"
#include "storage/os_files.h"
#include "storage/storage.h"
#include "storage/storage_container.h"

namespace quib {

// Every name handed to a directory container is relative to its root, with "/" (or "\")
// separators, and must stay inside the root (IsConfinedName): other names are refused
// with a "Storage:" log line and the operation fails. Reads of a name that is missing as
// written fall back to a match of each path component without regard to case, since games
// were written on a case-insensitive file system; writes use the name as written.
//
// The writable container (mounted with make_writable) and every write, rename and deletion
// resolve names beneath the root without following symbolic links (beneath_root.h): a link
// anywhere in a name is refused with a log line, and the empty name and "." components are
// refused, so nothing can name, empty or remove the root itself. The game's own read-only
// directories follow links as the system does.
class FileSystemContainer : public StorageContainer {
 public:
  // Mounts the directory at path (absolute). With make_writable the directory and its
  // missing parents are created first. Logs and fails when it is missing or not a directory.
  bool Open(std::string_view path, bool make_writable);

  bool Stat(std::string_view name, FileInfo& info) override;
  int Search(std::string_view pattern, SearchResults& results, bool want_files,
             bool want_directories) override;
  // The whole file, descrambled when it is longer than one byte and begins with the marker.
  // Null when missing; open, allocation and read failures are fatal.
  FileBuffer Load(std::string_view name) override;
  bool IsFileSystem() const override { return true; }

  // The absolute directory path with "/" separators and one trailing "/".
  const std::string& root() const { return root_; }

  // Writes data (scrambled when scramble is set) to name, creating the directories of its
  // directory part. With overwrite the file is replaced as a whole (never left half
  // written); otherwise data is appended. Every failure is fatal. Text and binary modes
  // write the same bytes on this platform.
  void Save(std::string_view name, const void* data, size_t length, bool overwrite, bool binary,
            bool scramble);
  // For writing: creates the directories and opens the file binary, truncated. For reading:
  // opens the file binary when it exists. Null on failure.
  FilePtr OpenFile(std::string_view name, bool for_writing);
  // Replaces the file name with data as one step (WriteFileReplacing), creating the
  // directories of its directory part. A refused name fails with kOpenFailed.
  WriteResult Replace(std::string_view name, const uint8_t* data, size_t size);
  bool DeleteFile(std::string_view name);
  // Deletes the files (not directories) matching pattern; returns how many were deleted.
  int RemoveFiles(std::string_view pattern);
  // Fails when new_name exists: nothing is ever replaced.
  bool Rename(std::string_view old_name, std::string_view new_name);
  // Creates every missing directory along name; true when the last one was created.
  bool CreateDirectory(std::string_view name);
  // With recursive, first empties the directory, never following symbolic links (a link is
  // deleted, not what it points to), and gives up with false if any part fails. A name that
  // is itself a link to a directory removes the link. DeleteFile deletes a link as a link.
  bool RemoveDirectory(std::string_view name, bool recursive);

 private:
  // root + name when name is confined and the path fits the system; otherwise logs why
  // (operation names the caller) and returns nothing. A trailing "/" is dropped.
  std::optional<std::string> pathOf(std::string_view name, const char* operation) const;
  // pathOf, then the case-insensitive fallback when the exact path is missing.
  std::optional<std::string> existingPathOf(std::string_view name, const char* operation) const;
  // The directory that a search pattern's directory part names, found like existingPathOf.
  std::optional<std::string> searchDirectoryOf(std::string_view pattern,
                                               const char* operation) const;
  // The name resolved beneath the root (beneath_root.h), or nothing (logged).
  std::optional<BeneathName> beneathOf(std::string_view name, BeneathLookup lookup,
                                       const char* operation, bool final_link = false) const;
  // The file to load, opened, with its size and its path for messages; null when missing.
  FilePtr openForLoad(std::string_view name, FileInfo& info, std::string& path);

  std::string root_;
  // Reads too resolve names beneath the root without following links.
  bool beneath_reads_ = false;
};

}  // namespace quib
