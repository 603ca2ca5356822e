// Argument conventions of the global API functions. Unlike the method readers of
// lua_bound.h these never fail: a wrong value reads as the convention's neutral value.
// None of them raises a Lua error, so they are safe anywhere in an API function.
#pragma once

#include <lua.hpp>

#include <cstddef>

namespace quib {

// A number or a numeric string; anything else (nil, absent, a table) reads as 0.
double ApiArgNumber(lua_State* state, int index);
// As ApiArgNumber, default_value when the argument is not a number or numeric string.
double ApiArgOptNumber(lua_State* state, int index, double default_value);
// An integer rounded to the nearest (halves away from zero), saturated to the int range.
int ApiArgRoundedInt(lua_State* state, int index);
// An integer truncated toward zero, saturated to the int range (NaN reads 0).
int ApiArgTruncatedInt(lua_State* state, int index);
// A string, or a number converted to its string form (in place); null for anything else.
// length receives the byte count when given (the text may hold zero bytes).
const char* ApiArgString(lua_State* state, int index, size_t* length = nullptr);
// Any value other than nil and false.
bool ApiArgTruthy(lua_State* state, int index);
// A boolean-only flag: the argument when it is a boolean, otherwise current unchanged.
bool ApiArgBooleanOnly(lua_State* state, int index, bool current);

}  // namespace quib
