/*
 * Checks one archive name against the rules that keep an unpacked entry below its target. It tests
 * the whole name first, then each slash-separated part, with SystemComponentReason last.
 */
#include "safe_extract.h"

namespace quib {

std::string UnsafeNameReason(std::string_view name) {
  if (name.empty()) return "its name is empty";
  if (name.front() == '/') return "it is an absolute path";
  if (name.find('\\') != std::string_view::npos) return "its name holds a backslash";
  if (name.find('\0') != std::string_view::npos) return "its name holds a zero byte";
  // Only one final slash is dropped, so "a//" still fails on its empty last part.
  if (name.back() == '/') name.remove_suffix(1);
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view part = name.substr(start, slash - start);
    if (part.empty()) return "its name has an empty component";
    if (part == "." || part == "..") return "its name has a \".\" or \"..\" component";
    std::string reason = SystemComponentReason(part);
    if (!reason.empty()) return reason;
    start = slash + 1;
  }
  return {};
}

}  // namespace quib
