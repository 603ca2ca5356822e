#include "script/lua_api_system.h"

#include <string_view>

#include "app/engine_config.h"
#include "diag/log.h"
#include "script/lua_guard.h"

namespace quib {
namespace {

// log (text): one line through the engine log, never read as a format. A value that is
// neither a string nor a number passes no text on.
int ScriptLog(lua_State* state) {
  int type = lua_type(state, 1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return 0;
  size_t length = 0;
  const char* text = lua_tolstring(state, 1, &length);
  LogText(std::string_view(text, length));
  return 0;
}

// sys_exit (): the loop ends after the current frame and the engine shuts down normally.
int ScriptSysExit(lua_State*) {
  g_process.quit_requested = true;
  return 0;
}

}  // namespace

void RegisterSystemFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptSysExit>(state, "sys_exit");
  LuaRegisterFunction<ScriptLog>(state, "log");
}

}  // namespace quib
