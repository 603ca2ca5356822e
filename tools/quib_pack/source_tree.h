// The files of a game's data directory, named as an archive stores them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quib {

struct SourceFile {
  std::string name;  // relative path with "/" separators, as stored in the archive
  std::filesystem::path path;
  uint64_t size = 0;
};

struct SourceTreeOptions {
  // The engine asks for textures, fonts and particle files in lower case and archive
  // lookups are case-sensitive, so names are lower-cased (ASCII letters) unless kept.
  bool keep_case = false;
  // A file that is the archive being written is left out.
  std::filesystem::path output;
};

// Every regular file under root, sorted by name in ascending order of unsigned bytes. A
// symbolic link anywhere under root (to a file, to a folder, or dangling), two files whose
// names become equal, or a file of 2 GiB or more, is a ToolError.
std::vector<SourceFile> CollectSourceFiles(const std::filesystem::path& root,
                                           const SourceTreeOptions& options);

// Every directory that holds a file of the list, as "a/", "a/b/", ..., sorted.
std::vector<std::string> ParentDirectories(const std::vector<SourceFile>& files);

std::string LowerAscii(std::string text);

}  // namespace quib
