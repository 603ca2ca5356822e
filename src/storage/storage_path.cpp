/*
 * Pure text helpers for storage paths: "\" becomes "/", blanks are trimmed from the ends, asset
 * names are lower-cased, and relative names are checked so they stay inside their container.
 * NormalizeAssetPath builds on NormalizePath. IsConfinedName splits only on "/", so it expects the
 * form ToContainerName produces.
 */
#include "storage/storage_path.h"

#include <algorithm>

namespace quib {
namespace {

bool IsLeadingBlank(char c) { return c == ' ' || c == '\n' || c == '\t'; }
bool IsTrailingBlank(char c) { return IsLeadingBlank(c) || c == '/'; }

}  // namespace

std::string NormalizePath(std::string_view path) {
  std::string result(path);
  // Backslashes are turned into "/" before trimming, so a trailing "\" is trimmed like a trailing
  // "/".
  std::replace(result.begin(), result.end(), '\\', '/');
  size_t begin = 0;
  while (begin < result.size() && IsLeadingBlank(result[begin])) ++begin;
  // The end never moves below begin, so an all-blank input gives "". Leading "/" is not trimmed,
  // which keeps "/x" absolute.
  size_t end = result.size();
  while (end > begin && IsTrailingBlank(result[end - 1])) --end;
  return result.substr(begin, end - begin);
}

std::string NormalizeAssetPath(std::string_view path) {
  std::string result = NormalizePath(path);
  std::transform(result.begin(), result.end(), result.begin(), AsciiLower);
  return result;
}

bool IsAbsoluteMountPath(std::string_view path) {
  return (path.size() > 1 && path[1] == ':') ||
         (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

std::string ToContainerName(std::string_view name) {
  std::string result(name);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

bool IsConfinedName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.empty()) return true;
  if (name.front() == '/') return false;
  // A trailing "/" names a directory; every other component must be a real name.
  if (name.back() == '/') name.remove_suffix(1);
  while (true) {
    size_t slash = name.find('/');
    std::string_view component = name.substr(0, slash);
    // Example: "a/b/" loses its final "/" and passes; "a//b" fails on its empty middle component
    // and "a/../b" fails on "..". A "." component is accepted.
    if (component.empty() || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

std::string_view DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  // "/x" gives "" here too, because the slash is at position 0.
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view LastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace quib
