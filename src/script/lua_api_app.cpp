// app_active and sys_exit: the application's state and its end.
#include "base/engine_config.h"
#include "script/lua_api_system.h"
#include "script/lua_guard.h"

namespace quib {
namespace {

// app_active () -> whether the application has the focus.
int ScriptAppActive(lua_State* state) {
  lua_pushboolean(state, g_process.app_active);
  return 1;
}

// sys_exit (): the loop ends after the current frame and the engine shuts down normally.
int ScriptSysExit(lua_State*) {
  g_process.quit_requested = true;
  return 0;
}

}  // namespace

void RegisterAppFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptAppActive>(state, "app_active");
  LuaRegisterFunction<ScriptSysExit>(state, "sys_exit");
}

}  // namespace quib
