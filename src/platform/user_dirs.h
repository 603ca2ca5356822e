// Where per-user data lives.
#pragma once

#include <string>

namespace quib {

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is known. No trailing "/".
std::string UserDataRoot();

// Creates path and its missing parents with mode 0700 (the user's own data). True when the
// directory exists afterwards.
bool MakeUserDirectories(const std::string& path);

}  // namespace quib
