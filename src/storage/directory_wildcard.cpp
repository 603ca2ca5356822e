/*
 * Matches directory entry names against a wildcard pattern, comparing letters without regard to
 * case, and tests text for wildcard characters. MatchesDirectoryWildcard tries Match on the whole
 * pattern and, if the pattern ends in ".*", tries again without those two characters.
 */
#include "storage/directory_wildcard.h"

#include "storage/storage_path.h"

namespace quib {
namespace {

bool SameLetter(char a, char b) {
  return EqualsIgnoringCase(std::string_view(&a, 1), std::string_view(&b, 1));
}

// Classic greedy match with one backtracking point: the last "*" seen.
bool Match(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && SameLetter(pattern[p], name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesDirectoryWildcard(std::string_view pattern, std::string_view name) {
  if (Match(pattern, name)) return true;
  // For "*.*" against "readme" the first Match fails because there is no ".", and "*" then
  // matches.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return Match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace quib
