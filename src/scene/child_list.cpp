/*
 * Filters child ids by the text a pattern has before its first '*'.
 */
#include "scene/child_list.h"

namespace quib {

bool IdMatchesPattern(std::string_view id, std::string_view pattern) {
  size_t star = pattern.find('*');
  if (star == std::string_view::npos || star == 0) return true;
  // Example: "en*" keeps "enemy" but not "e".
  return id.substr(0, star) == pattern.substr(0, star);
}

}  // namespace quib
