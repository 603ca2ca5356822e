// Helpers of the archive tests beyond the storage tests' own (storage_test_support.h): the
// fixture folder and running programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quib::test {

// tests/storage/archives/<name> in the source tree.
std::string ArchiveFixture(std::string_view name);

// Runs a program with its arguments through the shell, each argument quoted; returns its
// exit status and what it wrote to stdout and stderr together.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult RunCommand(const std::vector<std::string>& argv);

}  // namespace quib::test
