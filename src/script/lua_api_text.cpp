// gfx_ text functions: bitmap fonts loaded, chosen, measured and drawn through the text
// renderer, whose layout the text component shares. TrueType text takes these functions over
// when it is switched on.
#include "script/lua_api_text.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/engine_config.h"
#include "diag/log.h"
#include "script/lua_api_args.h"
#include "script/lua_guard.h"
#include "text/debug_text.h"
#include "text/font_scaling.h"
#include "text/text_align.h"
#include "text/text_renderer.h"
#include "text/true_text.h"

namespace quib {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;

int AlignmentArg(lua_State* state, int index) {
  const char* text = lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index) : nullptr;
  return text ? ParseAlignment(text) : 0;
}

// The bitmap font a script's font argument selects at the font scaling factor.
std::string ScaledFontArg(lua_State* state, int index, float factor) {
  const char* name = ApiArgString(state, index);
  return ScaleBitmapFontName(name ? name : "", factor);
}

// gfx_load_font (pattern): loads every bitmap font file matching the pattern.
int ScriptLoadFont(lua_State* state) {
  if (const char* pattern = ApiArgString(state, 1)) LoadFonts(pattern);
  return 0;
}

// gfx_release_font (name): a family releases every size, a name ending in a size that size.
int ScriptReleaseFont(lua_State* state) {
  if (const char* name = ApiArgString(state, 1)) ReleaseFont(name);
  return 0;
}

// gfx_set_font (name, size): the best-fitting font of the family for the size (a size below 1
// comes from the name's trailing digits).
int ScriptSetFont(lua_State* state) {
  const char* name = ApiArgString(state, 1);
  SetFont(name ? name : "", ApiArgTruncatedInt(state, 2));
  return 0;
}

// The TrueType font a script's font name ("arial24") stands for.
TrueText_Font* TrueTextFontArg(lua_State* state, int index) {
  const char* name = ApiArgString(state, index);
  const TrueTextFontName font = ParseFontName(name ? name : "");
  return GetTrueTextFont(font.name, font.size);
}

// gfx_render_text (font, x, y, text, alignment, width, height, alpha, colour): the font name
// carries the size in its trailing digits; width and height 0 are unlimited. With true_text
// on, the text is drawn with the TrueType font of that name.
int ScriptRenderText(lua_State* state) {
  if (g_config.true_text) {
    TrueText_Font* font = TrueTextFontArg(state, 1);
    const uint32_t color = ApiArgColor(state, 9, 8, kWhite, 1.0);
    RenderTrueText(*font, ApiArgStringView(state, 4), static_cast<float>(ApiArgNumber(state, 2)),
                   static_cast<float>(ApiArgNumber(state, 3)), 0.0f,
                   static_cast<float>(ApiArgNumber(state, 6)),
                   static_cast<float>(ApiArgNumber(state, 7)), AlignmentArg(state, 5), color);
    return 0;
  }
  const float factor = FontScalingFactor();
  SetFont(ScaledFontArg(state, 1, factor), 0);
  TextRenderer& renderer = TheTextRenderer();
  renderer.position_x = static_cast<float>(ApiArgNumber(state, 2));
  renderer.position_y = static_cast<float>(ApiArgNumber(state, 3));
  renderer.angle = 0.0f;
  renderer.scale_x = 1.0f / factor;
  renderer.scale_y = 1.0f / factor;
  const uint32_t color = ApiArgColor(state, 9, 8, kWhite, 1.0);
  RenderText(ApiArgStringView(state, 4), color, static_cast<float>(ApiArgNumber(state, 6)) * factor,
             static_cast<float>(ApiArgNumber(state, 7)) * factor, AlignmentArg(state, 5));
  return 0;
}

// gfx_text_size (font, text, alignment, width, height) -> width, height as gfx_render_text
// would lay the text out.
int ScriptTextSize(lua_State* state) {
  if (g_config.true_text) {
    TrueText_Font* font = TrueTextFontArg(state, 1);
    const TrueTextSize size =
        LayoutTrueText(*font, ApiArgStringView(state, 2), static_cast<float>(ApiArgNumber(state, 4)),
                       static_cast<float>(ApiArgNumber(state, 5)), AlignmentArg(state, 3));
    lua_pushnumber(state, size.width);
    lua_pushnumber(state, size.height);
    return 2;
  }
  const float factor = FontScalingFactor();
  SetFont(ScaledFontArg(state, 1, factor), 0);
  const TextSize size = MeasureText(
      ApiArgStringView(state, 2), static_cast<float>(ApiArgNumber(state, 4)) * factor,
      static_cast<float>(ApiArgNumber(state, 5)) * factor, AlignmentArg(state, 3), kWhite);
  lua_pushnumber(state, size.width / factor);
  lua_pushnumber(state, size.height / factor);
  return 2;
}

// gfx_use_non_retina_fonts (flag): a true flag sets the font scaling factor to 0.5.
int ScriptUseNonRetinaFonts(lua_State* state) {
  if (ApiArgTruthy(state, 1)) SetFontScalingFactor(0.5f);
  return 0;
}

// gfx_global_font_scaling (factor): sets the font scaling factor when given a number. Text is
// drawn at 1 / factor, so a factor that is not positive and finite is refused.
int ScriptGlobalFontScaling(lua_State* state) {
  if (lua_type(state, 1) != LUA_TNUMBER) return 0;
  const float factor = static_cast<float>(lua_tonumber(state, 1));
  if (!(factor > 0.0f) || !std::isfinite(factor)) {
    LogPrintf("gfx_global_font_scaling: factor %g refused (it must be above 0)", factor);
    return 0;
  }
  SetFontScalingFactor(factor);
  return 0;
}

// gfx_set_asian_wrapping_mode (flag): changes only for a boolean.
int ScriptSetAsianWrappingMode(lua_State* state) {
  TextRenderer& renderer = TheTextRenderer();
  renderer.asian_wrapping = ApiArgBooleanOnly(state, 1, renderer.asian_wrapping);
  return 0;
}

// gfx_render_simple_text (x, y, text): the debug font in opaque white.
int ScriptRenderSimpleText(lua_State* state) {
  DrawDebugText(static_cast<float>(ApiArgNumber(state, 1)),
                static_cast<float>(ApiArgNumber(state, 2)), ApiArgStringView(state, 3), 0xFFFFFFFFu);
  return 0;
}

}  // namespace

void RegisterTextFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptRenderSimpleText>(state, "gfx_render_simple_text");
  LuaRegisterFunction<ScriptLoadFont>(state, "gfx_load_font");
  LuaRegisterFunction<ScriptReleaseFont>(state, "gfx_release_font");
  LuaRegisterFunction<ScriptSetFont>(state, "gfx_set_font");
  LuaRegisterFunction<ScriptRenderText>(state, "gfx_render_text");
  LuaRegisterFunction<ScriptTextSize>(state, "gfx_text_size");
  LuaRegisterFunction<ScriptUseNonRetinaFonts>(state, "gfx_use_non_retina_fonts");
  LuaRegisterFunction<ScriptGlobalFontScaling>(state, "gfx_global_font_scaling");
  LuaRegisterFunction<ScriptSetAsianWrappingMode>(state, "gfx_set_asian_wrapping_mode");
}

}  // namespace quib
