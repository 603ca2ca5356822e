// The tables the engine publishes as globals (`mouse`, `touchpad`, `quib`).
//
// The engine keeps its own reference to each table in the registry. Scripts are meant to
// keep the globals as tables, but one that writes a global away (`mouse = 5`) cannot make the
// engine fail: the engine then writes into its own table. Fields are written raw, so a
// metatable on the table cannot raise inside the engine.
#pragma once

#include <lua.hpp>

namespace quib {

// Sets the global name to a new table and keeps it in the registry; leaves it on the stack.
void LuaCreateEngineTable(lua_State* state, const char* name);
// Pushes the table to write: the global name while it is a table, else the engine's own.
void LuaPushEngineTable(lua_State* state, const char* name);

// Raw field writes into the table on top of the stack.
void LuaSetRawBoolean(lua_State* state, const char* key, bool value);
void LuaSetRawNumber(lua_State* state, const char* key, double value);
void LuaSetRawString(lua_State* state, const char* key, const char* value);

}  // namespace quib
