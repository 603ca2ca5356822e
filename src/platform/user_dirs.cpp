#include "platform/user_dirs.h"

#include <cstdlib>

namespace quib {

std::string UserDataRoot() {
  std::string root;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    root = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    root = std::string(home) + "/.local/share";
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace quib
