// What to call when a node's event fires: its own function and/or a function of another node.
#pragma once

#include <string>

namespace quib {

struct ScriptCallback {
  // The node's object table holds a function of the callback's fixed name.
  bool own = false;
  // The settings named a function to call on another node (the node's layer).
  bool named = false;
  // That function's name.
  std::string name;
};

}  // namespace quib
