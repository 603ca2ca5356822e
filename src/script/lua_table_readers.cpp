// The settings-table readers of lua_base.h.
//
// Fields are read raw: a metatable on a settings table can neither raise (these run outside
// any protected call) nor hand out a string that dies with a temporary value. Strings are
// copied out for the same reason.
#include <cstring>
#include <optional>
#include <string>

#include "base/saturated_int.h"
#include "script/lua_base.h"

namespace quib {
namespace {

// The type of the field; LUA_TNONE when the top value is not a table or certainly lacks it.
int FieldType(lua_State* state, const char* key) {
  if (!LuaTablePushHeldField(state, key)) return LUA_TNONE;
  int type = lua_type(state, -1);
  lua_pop(state, 1);
  return type;
}

// The innermost live scope.
LuaSettingsKeys* g_settings_keys = nullptr;

}  // namespace

LuaSettingsKeys::LuaSettingsKeys(lua_State* state, int index) : outer_(g_settings_keys) {
  g_settings_keys = this;
  if (!lua_istable(state, index) || !lua_checkstack(state, 2)) return;
  index = index < 0 ? lua_gettop(state) + index + 1 : index;
  lua_pushnil(state);
  while (lua_next(state, index)) {
    lua_pop(state, 1);
    if (lua_type(state, -1) != LUA_TSTRING) continue;
    if (count_ == kMaxKeys) {
      // Too many to list: read every key as usual.
      lua_pop(state, 1);
      return;
    }
    // The table holds the key string (unchanged while the scope lives), so the text stays.
    Key& key = keys_[count_++];
    key.text = lua_tolstring(state, -1, &key.size);
  }
  table_ = lua_topointer(state, index);
}

LuaSettingsKeys::~LuaSettingsKeys() { g_settings_keys = outer_; }

bool LuaSettingsKeys::MayHold(lua_State* state, const char* key) {
  const LuaSettingsKeys* scope = g_settings_keys;
  if (!scope || !scope->table_ || lua_topointer(state, -1) != scope->table_) return true;
  size_t size = std::strlen(key);
  for (int i = 0; i < scope->count_; ++i) {
    const Key& held = scope->keys_[i];
    if (held.size == size && std::memcmp(held.text, key, size) == 0) return true;
  }
  return false;
}

bool LuaTablePushField(lua_State* state, const char* key) {
  if (!lua_istable(state, -1)) return false;
  if (!LuaTablePushHeldField(state, key)) lua_pushnil(state);
  return true;
}

bool LuaTablePushHeldField(lua_State* state, const char* key) {
  if (!lua_istable(state, -1) || !LuaSettingsKeys::MayHold(state, key)) return false;
  lua_pushstring(state, key);
  lua_rawget(state, -2);
  return true;
}

bool LuaTableHasString(lua_State* state, const char* key) {
  int type = FieldType(state, key);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

bool LuaTableHasNumber(lua_State* state, const char* key) {
  if (!LuaTablePushHeldField(state, key)) return false;
  bool number = lua_isnumber(state, -1) != 0;
  lua_pop(state, 1);
  return number;
}

bool LuaTableHasBoolean(lua_State* state, const char* key) {
  return FieldType(state, key) == LUA_TBOOLEAN;
}

std::optional<std::string> LuaTableGetString(lua_State* state, const char* key) {
  if (!LuaTablePushHeldField(state, key)) return std::nullopt;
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
  if (!LuaTablePushHeldField(state, key)) return 0;
  double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0;
  lua_pop(state, 1);
  return value;
}

int LuaTableGetInt(lua_State* state, const char* key) {
  return SaturatedInt(LuaTableGetNumber(state, key));
}

bool LuaTableGetBoolean(lua_State* state, const char* key) {
  if (!LuaTablePushHeldField(state, key)) return false;
  bool value = lua_type(state, -1) == LUA_TBOOLEAN && lua_toboolean(state, -1);
  lua_pop(state, 1);
  return value;
}

}  // namespace quib
