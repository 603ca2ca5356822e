// gfx_ display and render-state functions: resolution and full screen, blending, alpha test,
// depth, culling, batch layers and the 16-bit dithering switch.
#include "base/ascii.h"
#include "base/engine_config.h"
#include "diag/log.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/render_color.h"
#include "script/lua_api_args.h"
#include "script/lua_api_graphics.h"
#include "script/lua_guard.h"

namespace quib {
namespace {

// gfx_enable_dithering_16_bit (flag): changes only for a boolean.
int ScriptEnableDithering16Bit(lua_State* state) {
  RendererState& renderer = TheRenderer();
  renderer.dither_16bit = ApiArgBooleanOnly(state, 1, renderer.dither_16bit);
  return 0;
}

int ScriptIsDithering16BitEnabled(lua_State* state) {
  lua_pushboolean(state, TheRenderer().dither_16bit);
  return 1;
}

int ScriptAspectRatioCorrection(lua_State* state) {
  lua_pushboolean(state, false);
  return 1;
}

// gfx_resolution (width, height, correct aspect): the design size and aspect correction for the
// next InitRenderer. A size of 0 or less cannot be mapped and is refused.
int ScriptResolution(lua_State* state) {
  const int width = ApiArgRoundedInt(state, 1);
  const int height = ApiArgRoundedInt(state, 2);
  RendererState& renderer = TheRenderer();
  if (width <= 0 || height <= 0) {
    LogPrintf("gfx_resolution: size %d x %d refused", width, height);
  } else {
    renderer.design_width = width;
    renderer.design_height = height;
  }
  renderer.aspect_ratio_correction =
      ApiArgBooleanOnly(state, 3, renderer.aspect_ratio_correction);
  return 0;
}

// gfx_current_mode () -> logical width, logical height, full screen, window width, height.
int ScriptCurrentMode(lua_State* state) {
  const RendererState& renderer = TheRenderer();
  lua_pushnumber(state, renderer.logical_width);
  lua_pushnumber(state, renderer.logical_height);
  lua_pushboolean(state, g_config.full_screen);
  lua_pushnumber(state, renderer.back_buffer_width);
  lua_pushnumber(state, renderer.back_buffer_height);
  return 5;
}

// gfx_full_screen (flag): without a boolean, the state; with a different one, a toggle by the
// frame loop once the window exists, else the start-up mode directly.
int ScriptFullScreen(lua_State* state) {
  if (lua_type(state, 1) != LUA_TBOOLEAN) {
    lua_pushboolean(state, g_config.full_screen);
    return 1;
  }
  const bool wanted = lua_toboolean(state, 1) != 0;
  if (wanted == g_config.full_screen) return 0;
  if (WindowExists()) {
    g_process.full_screen_toggle_requested = true;
  } else {
    g_config.full_screen = wanted;
  }
  return 0;
}

BlendMode BlendModeArg(lua_State* state, int index) {
  const char* name = lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index) : nullptr;
  if (!name) return BlendMode::kAlpha;
  if (StartsWithIgnoringCase(name, "add")) return BlendMode::kAdd;
  if (EqualsIgnoringCase(name, "none")) return BlendMode::kNone;
  if (EqualsIgnoringCase(name, "sum")) return BlendMode::kSum;
  if (EqualsIgnoringCase(name, "max")) return BlendMode::kMax;
  return BlendMode::kAlpha;
}

bool IsTrue(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TBOOLEAN && lua_toboolean(state, index) != 0;
}

// gfx_blending (mode, red, green, blue, alpha): the blend mode, then the colour write mask
// when at least one of the four flags is the boolean true.
int ScriptBlending(lua_State* state) {
  SetBlendMode(BlendModeArg(state, 1));
  if (lua_gettop(state) > 1) {
    const bool red = IsTrue(state, 2), green = IsTrue(state, 3), blue = IsTrue(state, 4),
               alpha = IsTrue(state, 5);
    if (red || green || blue || alpha) SetColorMask(red, green, blue, alpha);
  }
  return 0;
}

// A blend factor by name or by its number counted from 0 ("ZERO" is 0); kBlendKeep otherwise.
int BlendFactorArg(lua_State* state, int index) {
  if (lua_type(state, index) == LUA_TNUMBER) {
    const int number = ApiArgRoundedInt(state, index);
    return number >= 0 && number <= 9 ? kBlendZero + number : kBlendKeep;
  }
  return BlendFactorFromName(lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index)
                                                                    : nullptr);
}

int ScriptBlendingSrcDest(lua_State* state) {
  SetBlendFactors(BlendFactorArg(state, 1), BlendFactorArg(state, 2));
  return 0;
}

const char* NameArg(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index) : nullptr;
}

// gfx_alpha_test (function, reference).
int ScriptAlphaTest(lua_State* state) {
  SetAlphaTest(CompareFuncFromName(NameArg(state, 1)), ApiArgRoundedInt(state, 2));
  return 0;
}

int ScriptDepthEnable(lua_State* state) {
  SetDepthTest(ApiArgTruthy(state, 1));
  return 0;
}

int ScriptCull(lua_State* state) {
  SetCullMode(CullModeFromName(NameArg(state, 1)));
  return 0;
}

// gfx_batch_layer (layer): a layer beyond the last selects the last.
int ScriptBatchLayer(lua_State* state) {
  SetBatchLayer(ApiArgRoundedInt(state, 1));
  return 0;
}

// Screenshots are taken by the engine's own key handling.
int ScriptScreenshot(lua_State*) { return 0; }

}  // namespace

void RegisterDisplayFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptEnableDithering16Bit>(state, "gfx_enable_dithering_16_bit");
  LuaRegisterFunction<ScriptIsDithering16BitEnabled>(state, "gfx_is_dithering_16_bit_enabled");
  LuaRegisterFunction<ScriptAspectRatioCorrection>(state, "gfx_aspect_ratio_correction");
  LuaRegisterFunction<ScriptResolution>(state, "gfx_resolution");
  LuaRegisterFunction<ScriptCurrentMode>(state, "gfx_current_mode");
  LuaRegisterFunction<ScriptFullScreen>(state, "gfx_full_screen");
  LuaRegisterFunction<ScriptBlending>(state, "gfx_blending");
  LuaRegisterFunction<ScriptBlendingSrcDest>(state, "gfx_blending_src_dest");
  LuaRegisterFunction<ScriptAlphaTest>(state, "gfx_alpha_test");
  LuaRegisterFunction<ScriptDepthEnable>(state, "gfx_depth_enable");
  LuaRegisterFunction<ScriptCull>(state, "gfx_cull");
  LuaRegisterFunction<ScriptBatchLayer>(state, "gfx_batch_layer");
  LuaRegisterFunction<ScriptScreenshot>(state, "gfx_screenshot");
}

}  // namespace quib
