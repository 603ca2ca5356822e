/*
 * Finds the per-user data root from the environment and creates a directory chain one level at a
 * time.
 */
#include "platform/user_dirs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace quib {

std::string UserDataRoot() {
  std::string root;
  // Only absolute values count; a relative XDG_DATA_HOME falls through to HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    root = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    root = std::string(home) + "/.local/share";
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

bool MakeUserDirectories(const std::string& path) {
  // Each slash after the first character ends one prefix: "/a/b" makes "/a" and then "/a/b", and a
  // level that already exists is not an error.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace quib
