// Unpacking under a target directory without ever writing outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quib {

// Why name can't be unpacked safely, or empty when it can: absolute names, backslashes,
// empty, "." and ".." components are refused. A final "/" (a ZIP directory entry) is fine.
// On Windows also the names the system would read as something else: drive letters and
// streams (":"), components ending in "." or " ", device names (CON, NUL, COM1...) and the
// characters Windows refuses in names.
std::string UnsafeNameReason(std::string_view name);

// The system's own rules for one component of a name (part of UnsafeNameReason), empty when
// it has none against it.
std::string SystemComponentReason(std::string_view component);

// Creates files and directories below one directory. Every step below it is opened without
// following symbolic links (on Windows: any reparse point, junctions included), so a link
// already there can't redirect a write elsewhere.
//
// Nothing is left half written. A target directory that does not exist yet is built as a
// hidden folder beside it and renamed into place by commit(); without commit (a failure) that
// folder is removed. Into a directory that exists, entries are written in place, so the
// caller first asks conflict() about every entry and writes only when none has one.
class ExtractTarget {
 public:
  explicit ExtractTarget(const std::filesystem::path& directory);
  ~ExtractTarget();
  ExtractTarget(const ExtractTarget&) = delete;
  ExtractTarget& operator=(const ExtractTarget&) = delete;

  // Why name (which passed UnsafeNameReason) can't be written into what the target already
  // holds - a symbolic link on its way, a file where a folder must be or the reverse - or
  // empty when it can.
  std::string conflict(const std::string& name) const;
  // name must have passed UnsafeNameReason; a name ending in "/" makes a directory.
  void write(const std::string& name, const uint8_t* data, size_t size);
  // Puts a target that was built beside its place into that place.
  void commit();

 private:
  std::filesystem::path directory_;
  // The hidden folder the target is built in, empty when writing in place.
  std::filesystem::path staging_;
#ifdef _WIN32
  // The folders of name[0, end), created as needed, each held open (so that it can't be
  // renamed or replaced) while the caller works below it; ends with the innermost one.
  struct HeldFolders;
  void openDirectories(const std::string& name, size_t end, HeldFolders& held) const;
#else
  int openDirectories(const std::string& name, size_t end) const;
  int fd_ = -1;
#endif
};

}  // namespace quib
