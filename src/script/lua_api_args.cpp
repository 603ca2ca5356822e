/*
 * Readers for the arguments of global API functions. Each returns a neutral or caller-given
 * default instead of raising on a wrong type. The number readers build on ApiArgOptNumber, and the
 * integer readers round or truncate, then saturate. The string readers accept strings and numbers.
 * ApiArgColor packs text and alpha into ARGB, and SplitColor turns that back into floats.
 */
#include "script/lua_api_args.h"

#include <cmath>

#include "base/saturated_int.h"
#include "render/render_color.h"

namespace quib {

double ApiArgNumber(lua_State* state, int index) { return ApiArgOptNumber(state, index, 0.0); }

float ApiArgFloat(lua_State* state, int index) {
  return static_cast<float>(ApiArgNumber(state, index));
}

double ApiArgOptNumber(lua_State* state, int index, double default_value) {
  // lua_isnumber also accepts numeric strings, so "3.5" reads as 3.5.
  if (!lua_isnumber(state, index)) return default_value;
  return lua_tonumber(state, index);
}

int ApiArgRoundedInt(lua_State* state, int index) {
  // std::round sends halves away from zero before saturation: 2.5 gives 3, -2.5 gives -3.
  return SaturatedInt(std::round(ApiArgNumber(state, index)));
}

int ApiArgTruncatedInt(lua_State* state, int index) {
  return SaturatedInt(std::trunc(ApiArgNumber(state, index)));
}

const char* ApiArgString(lua_State* state, int index, size_t* length) {
  int type = lua_type(state, index);
  // The type is checked first so that only strings and numbers reach lua_tolstring, which turns a
  // number in that stack slot into a string.
  if (type != LUA_TSTRING && type != LUA_TNUMBER) {
    if (length) *length = 0;
    return nullptr;
  }
  size_t size = 0;
  const char* text = lua_tolstring(state, index, &size);
  if (length) *length = size;
  return text;
}

double ApiArgCountedNumber(lua_State* state, int index, double default_value) {
  // lua_gettop is the argument count: for index 3, two arguments give the default, while an
  // explicit nil third argument reads as 0.
  if (lua_gettop(state) < index) return default_value;
  return ApiArgNumber(state, index);
}

uint32_t ApiArgColor(lua_State* state, int color_index, int alpha_index, uint32_t fallback_rgb,
                     double default_alpha) {
  return ColorWithAlpha(ApiArgString(state, color_index),
                        static_cast<float>(ApiArgOptNumber(state, alpha_index, default_alpha)),
                        fallback_rgb);
}

FloatColor SplitColor(uint32_t argb) {
  // Example: 0x80FF0000 splits into rgb {1, 0, 0} and alpha 128/255 ≈ 0.502.
  auto byte = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
  return {{byte(16), byte(8), byte(0)}, byte(24)};
}

std::string_view ApiArgStringView(lua_State* state, int index) {
  size_t length = 0;
  const char* text = ApiArgString(state, index, &length);
  // An empty string also yields an empty view, so callers cannot tell it apart from a non-text
  // argument.
  return text ? std::string_view(text, length) : std::string_view();
}

bool ApiArgTruthy(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

bool ApiArgBooleanOnly(lua_State* state, int index, bool current) {
  // Only a real boolean changes the flag; nil, 0 or "false" keep current.
  if (lua_type(state, index) != LUA_TBOOLEAN) return current;
  return lua_toboolean(state, index) != 0;
}

}  // namespace quib
