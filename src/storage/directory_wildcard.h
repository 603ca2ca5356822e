// Wildcard matching of directory entries, with the rules games written for case-insensitive
// file systems expect.
#pragma once

#include <string_view>

namespace quib {

// Matches one directory entry name against the last component of a search pattern:
// "*" matches any run of characters, "?" exactly one, other characters match themselves
// with ASCII letters compared without regard to case. As on the engine's original
// platform, a pattern ending in ".*" also matches a name without that extension, so "*.*"
// matches every name and "save.*" matches "save".
bool MatchesDirectoryWildcard(std::string_view pattern, std::string_view name);

// True when the text holds "*" or "?".
bool HasWildcards(std::string_view text);

}  // namespace quib
