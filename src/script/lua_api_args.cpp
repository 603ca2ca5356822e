#include "script/lua_api_args.h"

#include <climits>
#include <cmath>

namespace quib {

double ApiArgNumber(lua_State* state, int index) { return ApiArgOptNumber(state, index, 0.0); }

double ApiArgOptNumber(lua_State* state, int index, double default_value) {
  if (!lua_isnumber(state, index)) return default_value;
  return lua_tonumber(state, index);
}

namespace {

int SaturatedInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

int ApiArgRoundedInt(lua_State* state, int index) {
  return SaturatedInt(std::round(ApiArgNumber(state, index)));
}

int ApiArgTruncatedInt(lua_State* state, int index) {
  return SaturatedInt(std::trunc(ApiArgNumber(state, index)));
}

const char* ApiArgString(lua_State* state, int index, size_t* length) {
  int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) {
    if (length) *length = 0;
    return nullptr;
  }
  size_t size = 0;
  const char* text = lua_tolstring(state, index, &size);
  if (length) *length = size;
  return text;
}

bool ApiArgTruthy(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

bool ApiArgBooleanOnly(lua_State* state, int index, bool current) {
  if (lua_type(state, index) != LUA_TBOOLEAN) return current;
  return lua_toboolean(state, index) != 0;
}

}  // namespace quib
