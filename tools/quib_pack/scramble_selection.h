// Which files quib-pack scrambles: shell patterns (fnmatch, "*" also crossing "/") matched
// against each file's stored name, so "*.lua" selects every script in every folder.
#pragma once

#include <string>
#include <vector>

namespace quib {

class ScrambleSelection {
 public:
  explicit ScrambleSelection(std::vector<std::string> patterns);

  bool selects(const std::string& stored_name);
  // Patterns that selected no file so far (worth a note: probably a typing error).
  std::vector<std::string> unusedPatterns() const;

 private:
  std::vector<std::string> patterns_;
  std::vector<bool> used_;
};

}  // namespace quib
