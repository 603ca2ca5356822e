/*
 * Tests each stored name against all patterns and marks every pattern that matched, so
 * unusedPatterns can list the ones that never selected a file.
 */
#include "scramble_selection.h"

#include <fnmatch.h>

namespace quib {

ScrambleSelection::ScrambleSelection(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)), used_(patterns_.size(), false) {}

bool ScrambleSelection::selects(const std::string& stored_name) {
  bool selected = false;
  // No early return, because every matching pattern must be marked used.
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (::fnmatch(patterns_[i].c_str(), stored_name.c_str(), 0) == 0) {
      used_[i] = true;
      selected = true;
    }
  }
  return selected;
}

std::vector<std::string> ScrambleSelection::unusedPatterns() const {
  std::vector<std::string> unused;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (!used_[i]) unused.push_back(patterns_[i]);
  }
  return unused;
}

}  // namespace quib
