// The registration step: classes, API functions and the globals the engine publishes.
#include "app/engine_config.h"
#include "app/version.h"
#include "diag/log.h"
#include "script/lua_api_system.h"
#include "script/lua_base.h"
#include "script/lua_engine_tables.h"

namespace quib {
namespace {

void RegisterClasses(lua_State*) {
  // The scene classes register here in this order as they land: Scene, Layer, GameObject,
  // AnimatedBitmapComponent, BitmapComponent, BoxShapeComponent, CircleShapeComponent,
  // MaskShapeComponent, TextComponent, ParticleComponent, ScriptComponent,
  // RectangleComponent, FluidBoxComponent, AnimatedGridComponent, VideoPlayerComponent
  // (RegisterLuaClass<T> of script/luna.h).
}

void RegisterFunctions(lua_State* state) {
  // The API functions (gfx_, input_, kbd_, mouse_, timer_, file_, app_, sys_, snd_, net_,
  // log, print, msg) register here as plain globals through LuaRegisterFunction of
  // script/lua_guard.h, which keeps fatal errors inside them from unwinding through Lua.
  RegisterSystemFunctions(state);
}

void RegisterGlobals(lua_State* state) {
  LuaCreateEngineTable(state, "mouse");
  lua_pop(state, 1);
  LuaCreateEngineTable(state, "touchpad");
  lua_pop(state, 1);

  lua_pushboolean(state, g_config.dev_mode);
  lua_setfield(state, LUA_GLOBALSINDEX, "dev_mode");

  LuaCreateEngineTable(state, "quib");
  LuaSetRawString(state, "build_version", EngineVersion());
  LuaSetRawString(state, "build_date", EngineBuildDate());
  LuaSetRawNumber(state, "app_build", g_config.app_build);
  LuaSetRawString(state, "app_date", g_config.app_date.c_str());
  // The API flavour games branch on: desktop with mouse and keyboard.
  LuaSetRawString(state, "platform", "win32");
  LuaSetRawString(state, "project_code", g_config.product_code.c_str());
  LuaSetRawString(state, "language", g_config.language.c_str());
  LuaSetRawString(state, "app_name", g_config.product_name.c_str());
  // The display scale factor is 1 on this platform.
  LuaSetRawBoolean(state, "retina_display", false);
  lua_pop(state, 1);
}

}  // namespace

void LuaRegisterApi() {
  lua_State* state = TheLuaState();
  if (!state) QUIB_ERROR("LuaRegisterApi without a Lua state");
  RegisterClasses(state);
  RegisterFunctions(state);
  RegisterGlobals(state);
}

}  // namespace quib
