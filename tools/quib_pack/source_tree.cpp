/*
 * Walks a data folder recursively and names each regular file by its "/"-separated path relative
 * to the root, lower-cased unless keep_case is set. The list is then sorted and checked for names
 * made equal. ParentDirectories derives the folder entries the ZIP writer adds from those names.
 */
#include "source_tree.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "file_io.h"
#include "tool_error.h"

namespace quib {

namespace fs = std::filesystem;

// Only A to Z change, so UTF-8 bytes of 0x80 and above pass through as they are: "Gfx/Ä.png"
// becomes "gfx/Ä.png".
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::vector<SourceFile> CollectSourceFiles(const fs::path& root,
                                           const SourceTreeOptions& options) {
  std::error_code error;
  if (!fs::is_directory(root, error)) throw ToolError(Quoted(root) + " is not a directory");

  std::vector<SourceFile> files;
  fs::recursive_directory_iterator it(root, error);
  if (error) throw ToolError("can't list " + Quoted(root) + ": " + error.message());
  // increment(error) reports failures through error instead of throwing, so the check at the top
  // of each pass catches them.
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) throw ToolError("can't list " + Quoted(root) + ": " + error.message());
    const fs::directory_entry& entry = *it;
    // A link would store whatever it points to (perhaps outside the folder) or be skipped
    // without a word; neither is what the folder shows, so the packer stops.
    if (entry.is_symlink(error)) {
      throw ToolError(Quoted(entry.path()) +
                      " is a symbolic link; archives store only real files and folders "
                      "(replace the link with a copy of what it points to)");
    }
    if (!entry.is_regular_file(error)) continue;
    // Leaves out the output archive when it lies under root, so an existing archive at that path
    // is not packed into the new one.
    if (!options.output.empty() && fs::equivalent(entry.path(), options.output, error)) continue;
    SourceFile file;
    file.path = entry.path();
    file.name = entry.path().lexically_relative(root).generic_string();
    if (!options.keep_case) file.name = LowerAscii(file.name);
    file.size = entry.file_size(error);
    if (error) throw ToolError("can't read " + Quoted(file.path) + ": " + error.message());
    if (file.size > kLargestFile) {
      throw ToolError(Quoted(file.path) + " is 2 GiB or larger; the engine can't load it");
    }
    files.push_back(std::move(file));
  }
  if (files.empty()) throw ToolError("no files under " + Quoted(root));

  // std::string orders its bytes as unsigned values, which is the order of the pack table.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
  // Sorting puts equal names next to each other, so one pass finds them. For example, "A.txt" and
  // "a.txt" both become "a.txt" once lower-cased.
  for (size_t i = 1; i < files.size(); ++i) {
    if (files[i].name == files[i - 1].name) {
      throw ToolError(Quoted(files[i - 1].path) + " and " + Quoted(files[i].path) +
                      " would both be stored as \"" + files[i].name +
                      "\"; rename one of them");
    }
  }
  return files;
}

std::vector<std::string> ParentDirectories(const std::vector<SourceFile>& files) {
  std::set<std::string> directories;
  for (const SourceFile& file : files) {
    // Each "/" ends one parent prefix: "gfx/ui/a.png" adds "gfx/" and "gfx/ui/". The set drops
    // repeats and sorts the result.
    for (size_t slash = file.name.find('/'); slash != std::string::npos;
         slash = file.name.find('/', slash + 1)) {
      directories.insert(file.name.substr(0, slash + 1));
    }
  }
  return {directories.begin(), directories.end()};
}

}  // namespace quib
