// How script arguments drive an Interpolator: a number, or a string Lua reads as a number,
// jumps to that value; any other string is a curve text; any other value changes nothing.
#pragma once

#include <lua.hpp>

#include "scene/interpolator.h"

namespace quib {

// The value at index (a method argument). True when it changed the interpolator.
bool ApplyInterpolationArg(lua_State* state, int index, Interpolator& target);
// The field key of the settings table on top of the stack, read raw.
bool ApplyInterpolationField(lua_State* state, const char* key, Interpolator& target);

}  // namespace quib
