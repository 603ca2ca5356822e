// Argument conventions of the global API functions. Unlike the method readers of
// lua_bound.h these never fail: a wrong value reads as the convention's neutral value.
// None of them raises a Lua error, so they are safe anywhere in an API function.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quib {

// A number or a numeric string; anything else (nil, absent, a table) reads as 0.
double ApiArgNumber(lua_State* state, int index);
// ApiArgNumber as the 32-bit float the engine operations take.
float ApiArgFloat(lua_State* state, int index);
// As ApiArgNumber, default_value when the argument is not a number or numeric string.
double ApiArgOptNumber(lua_State* state, int index, double default_value);
// An integer rounded to the nearest (halves away from zero), saturated to the int range.
int ApiArgRoundedInt(lua_State* state, int index);
// An integer truncated toward zero, saturated to the int range (NaN reads 0).
int ApiArgTruncatedInt(lua_State* state, int index);
// A string, or a number converted to its string form (in place); null for anything else.
// length receives the byte count when given (the text may hold zero bytes).
const char* ApiArgString(lua_State* state, int index, size_t* length = nullptr);
// ApiArgString as a view; empty for anything that is not text.
std::string_view ApiArgStringView(lua_State* state, int index);
// Any value other than nil and false.
bool ApiArgTruthy(lua_State* state, int index);
// A counted optional number: read (as ApiArgNumber, so nil is 0) only when the call has at
// least index arguments; default_value when it has fewer.
double ApiArgCountedNumber(lua_State* state, int index, double default_value);
// A colour pair: the colour argument as hexadecimal text (fallback_rgb when it is not text)
// with the alpha argument (default_alpha when it is not a number), packed as ARGB.
uint32_t ApiArgColor(lua_State* state, int color_index, int alpha_index, uint32_t fallback_rgb,
                     double default_alpha);
// A packed ARGB colour split into the renderer's float red, green, blue (rgb) and alpha,
// each byte divided by 255.
struct FloatColor {
  float rgb[3];
  float alpha;
};
FloatColor SplitColor(uint32_t argb);
// A boolean-only flag: the argument when it is a boolean, otherwise current unchanged.
bool ApiArgBooleanOnly(lua_State* state, int index, bool current);

}  // namespace quib
