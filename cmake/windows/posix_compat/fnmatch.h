// fnmatch for the mingw build, flags 0 only: "*" (any run, "/" and a leading "." included),
// "?" (one character), "[...]" (a set, with ranges and "!" or "^" for its complement) and "\"
// (the next character as itself). Bytes compare exactly.
#pragma once

#define FNM_NOMATCH 1

namespace quib_posix_compat {

// The end of the set at pattern (just after "["), or nullptr when it has no closing "]".
inline const char* MatchSet(const char* pattern, unsigned char c, bool& matched) {
  bool negate = *pattern == '!' || *pattern == '^';
  if (negate) ++pattern;
  bool found = false;
  bool first = true;
  while (first || *pattern != ']') {
    if (*pattern == '\0') return nullptr;
    first = false;
    unsigned char low = static_cast<unsigned char>(*pattern == '\\' && pattern[1] ? *++pattern : *pattern);
    ++pattern;
    unsigned char high = low;
    if (*pattern == '-' && pattern[1] != ']' && pattern[1] != '\0') {
      high = static_cast<unsigned char>(pattern[1] == '\\' && pattern[2] ? pattern[2] : pattern[1]);
      pattern += pattern[1] == '\\' && pattern[2] ? 3 : 2;
    }
    if (low <= c && c <= high) found = true;
  }
  matched = found != negate;
  return pattern + 1;
}

inline bool Match(const char* pattern, const char* text) {
  while (*pattern) {
    switch (*pattern) {
      case '*':
        while (*pattern == '*') ++pattern;
        if (*pattern == '\0') return true;
        for (; *text; ++text) {
          if (Match(pattern, text)) return true;
        }
        return Match(pattern, text);
      case '?':
        if (*text == '\0') return false;
        ++pattern;
        ++text;
        break;
      case '[': {
        if (*text == '\0') return false;
        bool matched = false;
        const char* rest = MatchSet(pattern + 1, static_cast<unsigned char>(*text), matched);
        if (rest) {
          if (!matched) return false;
          pattern = rest;
          ++text;
          break;
        }
        // No closing "]": the "[" stands for itself.
        if (*text != '[') return false;
        ++pattern;
        ++text;
        break;
      }
      case '\\':
        if (pattern[1]) ++pattern;
        [[fallthrough]];
      default:
        if (*pattern != *text) return false;
        ++pattern;
        ++text;
    }
  }
  return *text == '\0';
}

}  // namespace quib_posix_compat

inline int fnmatch(const char* pattern, const char* text, int /*flags*/) {
  return quib_posix_compat::Match(pattern, text) ? 0 : FNM_NOMATCH;
}
