// Unpacking under a target directory without ever writing outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quib {

// Why name can't be unpacked safely, or empty when it can: absolute names, backslashes,
// empty, "." and ".." components are refused. A final "/" (a ZIP directory entry) is fine.
std::string UnsafeNameReason(std::string_view name);

// Creates files and directories below one directory. Every step below it is opened without
// following symbolic links, so a link already there can't redirect a write elsewhere.
class ExtractTarget {
 public:
  explicit ExtractTarget(const std::filesystem::path& directory);  // created when missing
  ~ExtractTarget();
  ExtractTarget(const ExtractTarget&) = delete;
  ExtractTarget& operator=(const ExtractTarget&) = delete;

  // name must have passed UnsafeNameReason; a name ending in "/" makes a directory.
  void write(const std::string& name, const uint8_t* data, size_t size);

 private:
  int openDirectories(const std::string& name, size_t end) const;

  std::filesystem::path directory_;
  int fd_ = -1;
};

}  // namespace quib
