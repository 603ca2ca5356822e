// The system functions of the script API: messages and application control.
#pragma once

#include <lua.hpp>

namespace quib {

// Registers log and sys_exit as globals.
void RegisterSystemFunctions(lua_State* state);

}  // namespace quib
