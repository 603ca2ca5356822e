// Case-insensitive path lookup, the same on every system: built on PathExists and
// FindEntryIgnoringCase, which each system's file layer provides.
#include <optional>
#include <string>
#include <string_view>

#include "storage/os_files.h"

namespace quib {

std::optional<std::string> FindPathIgnoringCase(std::string_view root, std::string_view relative) {
  std::string current(root);
  // current always ends with "/" so components can be appended to it; an empty root becomes "/".
  if (current.empty() || current.back() != '/') current += '/';
  std::string exact = current + std::string(relative);
  if (PathExists(exact)) return exact;

  bool trailing_slash = relative.ends_with('/');
  std::string_view rest = relative;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Empty components from "//" or a leading "/" are dropped, so the rebuilt path has single
    // separators.
    if (component.empty()) continue;
    std::string candidate = current + std::string(component);
    // Only components missing as written are looked up without case. With root "/d" and relative
    // "Maps/Town.txt", an existing "/d/Maps" is kept as is, while a missing "Town.txt" may become
    // "town.TXT".
    if (!PathExists(candidate)) {
      std::optional<std::string> entry = FindEntryIgnoringCase(current, component);
      if (!entry) return std::nullopt;
      candidate = current + *entry;
    }
    current = std::move(candidate) + "/";
  }
  // The loop leaves a trailing "/", which is dropped unless relative had one.
  if (!trailing_slash) current.pop_back();
  return current;
}

}  // namespace quib
