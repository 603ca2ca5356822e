/*
 * Finds archive fixtures under the folder named by QUIB_TEST_DATA, throwing when it is unset, and
 * runs commands through popen, gathering stdout and stderr together with the exit status.
 */
#include "archive_test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace quib::test {

std::string ArchiveFixture(std::string_view name) {
  const char* root = std::getenv("QUIB_TEST_DATA");
  if (!root) throw std::runtime_error("QUIB_TEST_DATA is not set");
  return std::string(root) + "/archives/" + std::string(name);
}

CommandResult RunCommand(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& arg : argv) {
    command += '\'';
    for (char c : arg) {
      // Each argument is wrapped in single quotes, and an inner quote becomes '\'' (close, escaped
      // quote, reopen), so it's turns into 'it'\''s'.
      if (c == '\'') {
        command += "'\\''";
      } else {
        command += c;
      }
    }
    command += "' ";
  }
  command += "2>&1";
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
  int status = ::pclose(pipe);
  // A child that did not exit normally, for example one killed by a signal, reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace quib::test
