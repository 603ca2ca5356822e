// Where per-user data lives.
#pragma once

#include <string>

namespace quib {

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is known. No trailing "/".
std::string UserDataRoot();

}  // namespace quib
