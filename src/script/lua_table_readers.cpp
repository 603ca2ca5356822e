// The settings-table readers of lua_base.h.
//
// Fields are read raw: a metatable on a settings table can neither raise (these run outside
// any protected call) nor hand out a string that dies with a temporary value. Strings are
// copied out for the same reason.
#include <optional>
#include <string>

#include "base/saturated_int.h"
#include "script/lua_base.h"

namespace quib {
namespace {

// Pushes table[key] of the table on top, or returns false (pushing nothing) when the top
// value is not a table.
bool PushField(lua_State* state, const char* key) {
  if (!lua_istable(state, -1)) return false;
  lua_pushstring(state, key);
  lua_rawget(state, -2);
  return true;
}

// The type of the field, LUA_TNONE when the top value is not a table.
int FieldType(lua_State* state, const char* key) {
  if (!PushField(state, key)) return LUA_TNONE;
  int type = lua_type(state, -1);
  lua_pop(state, 1);
  return type;
}

}  // namespace

bool LuaTableHasString(lua_State* state, const char* key) {
  int type = FieldType(state, key);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

bool LuaTableHasNumber(lua_State* state, const char* key) {
  if (!PushField(state, key)) return false;
  bool number = lua_isnumber(state, -1) != 0;
  lua_pop(state, 1);
  return number;
}

bool LuaTableHasBoolean(lua_State* state, const char* key) {
  return FieldType(state, key) == LUA_TBOOLEAN;
}

std::optional<std::string> LuaTableGetString(lua_State* state, const char* key) {
  if (!PushField(state, key)) return std::nullopt;
  int type = lua_type(state, -1);
  const char* data = nullptr;
  size_t size = 0;
  // A number is converted on the stack copy, in Lua's own number form. Nothing with a
  // destructor is alive yet while Lua works.
  if (type == LUA_TSTRING || type == LUA_TNUMBER) data = lua_tolstring(state, -1, &size);
  std::optional<std::string> text;
  if (data) text.emplace(data, size);
  lua_pop(state, 1);
  return text;
}

double LuaTableGetNumber(lua_State* state, const char* key) {
  if (!PushField(state, key)) return 0;
  double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0;
  lua_pop(state, 1);
  return value;
}

int LuaTableGetInt(lua_State* state, const char* key) {
  return SaturatedInt(LuaTableGetNumber(state, key));
}

bool LuaTableGetBoolean(lua_State* state, const char* key) {
  if (!PushField(state, key)) return false;
  bool value = lua_type(state, -1) == LUA_TBOOLEAN && lua_toboolean(state, -1);
  lua_pop(state, 1);
  return value;
}

}  // namespace quib
