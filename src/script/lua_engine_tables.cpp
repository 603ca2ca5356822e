#include "script/lua_engine_tables.h"

namespace quib {
namespace {

// Pushes the registry key of the engine's own table behind global name.
void PushRegistryKey(lua_State* state, const char* name) {
  lua_pushstring(state, "quib.engine_table.");
  lua_pushstring(state, name);
  lua_concat(state, 2);
}

}  // namespace

void LuaCreateEngineTable(lua_State* state, const char* name) {
  lua_newtable(state);
  PushRegistryKey(state, name);
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
  lua_pushvalue(state, -1);
  lua_setfield(state, LUA_GLOBALSINDEX, name);
}

void LuaPushEngineTable(lua_State* state, const char* name) {
  lua_pushstring(state, name);
  lua_rawget(state, LUA_GLOBALSINDEX);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  PushRegistryKey(state, name);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (lua_istable(state, -1)) return;
  // Never registered (no registration step ran): a throwaway table keeps writers simple.
  lua_pop(state, 1);
  lua_newtable(state);
}

void LuaSetRawBoolean(lua_State* state, const char* key, bool value) {
  lua_pushstring(state, key);
  lua_pushboolean(state, value);
  lua_rawset(state, -3);
}

void LuaSetRawNumber(lua_State* state, const char* key, double value) {
  lua_pushstring(state, key);
  lua_pushnumber(state, value);
  lua_rawset(state, -3);
}

void LuaSetRawString(lua_State* state, const char* key, const char* value) {
  lua_pushstring(state, key);
  lua_pushstring(state, value);
  lua_rawset(state, -3);
}

}  // namespace quib
