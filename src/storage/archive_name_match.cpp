#include "storage/archive_name_match.h"

#include <cstddef>

namespace quib {
namespace {

// A "/" may be passed over by "*" only when it ends the name (a ZIP directory entry).
bool IsInnerSlash(std::string_view name, size_t position) {
  return name[position] == '/' && position + 1 != name.size();
}

bool HasInnerSlash(std::string_view name, size_t from) {
  for (size_t i = from; i < name.size(); ++i) {
    if (IsInnerSlash(name, i)) return true;
  }
  return false;
}

bool Accepts(char pattern_char, char name_char) {
  return pattern_char == '?' || pattern_char == name_char;
}

}  // namespace

bool ArchiveNameMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  while (p < pattern.size()) {
    if (pattern[p] == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return !HasInnerSlash(name, n);
      // Skip to the first name character the next pattern character accepts; matching
      // resumes after it and never comes back to try a later one.
      while (n < name.size() && !Accepts(pattern[p], name[n])) {
        if (IsInnerSlash(name, n)) return false;
        ++n;
      }
      if (n == name.size()) return false;
    } else if (n == name.size() || !Accepts(pattern[p], name[n])) {
      return false;
    }
    ++p;
    ++n;
  }
  return n == name.size();
}

}  // namespace quib
