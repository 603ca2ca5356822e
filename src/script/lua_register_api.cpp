// The registration step: classes, API functions and the globals the engine publishes.
#include "base/engine_config.h"
#include "base/version.h"
#include "diag/log.h"
#include "script/lua_api_collision_mask.h"
#include "script/lua_api_graphics.h"
#include "script/lua_api_input.h"
#include "script/lua_api_system.h"
#include "script/lua_api_text.h"
#include "script/lua_base.h"
#include "script/lua_engine_tables.h"
#include "script/luna.h"
#include "scene/animated_bitmap_component.h"
#include "scene/animated_grid_component.h"
#include "scene/bitmap_component.h"
#include "scene/box_shape_component.h"
#include "scene/circle_shape_component.h"
#include "scene/fluid_box_component.h"
#include "scene/mask_shape_component.h"
#include "scene/particle_component.h"
#include "scene/rectangle_component.h"
#include "scene/scene.h"
#include "scene/script_component.h"
#include "scene/text_component.h"
#include "scene/video_player_component.h"

namespace quib {
namespace {

void RegisterClasses(lua_State* state) {
  // The scene classes register here in this order as they land: Scene, Layer, GameObject,
  // AnimatedBitmapComponent, BitmapComponent, BoxShapeComponent, CircleShapeComponent,
  // MaskShapeComponent, TextComponent, ParticleComponent, ScriptComponent,
  // RectangleComponent, FluidBoxComponent, AnimatedGridComponent, VideoPlayerComponent
  // (RegisterLuaClass<T> of script/luna.h).
  RegisterLuaClass<Scene>(state);
  RegisterLuaClass<Layer>(state);
  RegisterLuaClass<GameObject>(state);
  RegisterLuaClass<AnimatedBitmapComponent>(state);
  RegisterLuaClass<BitmapComponent>(state);
  RegisterLuaClass<BoxShapeComponent>(state);
  RegisterLuaClass<CircleShapeComponent>(state);
  RegisterLuaClass<MaskShapeComponent>(state);
  RegisterLuaClass<TextComponent>(state);
  RegisterLuaClass<ParticleComponent>(state);
  RegisterLuaClass<ScriptComponent>(state);
  RegisterLuaClass<RectangleComponent>(state);
  RegisterLuaClass<FluidBoxComponent>(state);
  RegisterLuaClass<AnimatedGridComponent>(state);
  RegisterLuaClass<VideoPlayerComponent>(state);
}

// Every API function as a plain global, group by group in this order. Each group registers
// through LuaRegisterFunction of script/lua_guard.h, which keeps fatal errors inside the
// functions from unwinding through Lua.
void RegisterFunctions(lua_State* state) {
  // Graphics: the gfx_ functions, gfx_render_simple_text to gfx_collision_mask_test.
  RegisterTextFunctions(state);
  RegisterDisplayFunctions(state);
  RegisterBitmapFunctions(state);
  RegisterParticleFunctions(state);
  RegisterCollisionMaskFunctions(state);

  // Input: input_reset to mouse_set_offset_xy.
  RegisterInputFunctions(state);

  RegisterTimerFunctions(state);
  RegisterFileFunctions(state);
  RegisterAppFunctions(state);

  RegisterSoundFunctions(state);

  RegisterNetworkFunctions(state);

  // Last, so the engine's print replaces the base library's.
  RegisterMessageFunctions(state);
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
  // The renderer's statistics join the table after the first render callback (GameRender).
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
