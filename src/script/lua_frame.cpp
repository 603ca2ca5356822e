// The per-frame steps around the script's update and render.
#include <cstdio>

#include "base/engine_config.h"
#include "base/frame_timer.h"
#include "input/input.h"
#include "render/render.h"
#include "script/lua_base.h"
#include "script/lua_api_statistics.h"
#include "script/lua_engine_tables.h"
#include "text/debug_text.h"
#include "text/font_benchmark.h"

namespace quib {
namespace {

// Refreshes the per-frame fields of the `mouse` and `touchpad` tables.
void UpdateLuaInputTables(lua_State* state) {
  const MouseState& mouse = TheInput().mouse;
  LuaPushEngineTable(state, "mouse");
  LuaSetRawNumber(state, "x", MouseGameX());
  LuaSetRawNumber(state, "y", MouseGameY());
  static const char* const kButtonFields[3][3] = {{"left_down", "left_click", "left_up"},
                                                  {"right_down", "right_click", "right_up"},
                                                  {"middle_down", "middle_click", "middle_up"}};
  for (int i = 0; i < 3; ++i) {
    LuaSetRawBoolean(state, kButtonFields[i][0], mouse.buttons[i].down);
    LuaSetRawBoolean(state, kButtonFields[i][1], mouse.buttons[i].click);
    LuaSetRawBoolean(state, kButtonFields[i][2], mouse.buttons[i].up);
  }
  LuaSetRawBoolean(state, "wheel_up", mouse.wheel_up != 0);
  LuaSetRawBoolean(state, "wheel_down", mouse.wheel_down != 0);
  LuaSetRawBoolean(state, "over_window", mouse.over_window);
  lua_pop(state, 1);

  // Touch gestures do not exist on this platform; the pinch points are never written.
  LuaPushEngineTable(state, "touchpad");
  LuaSetRawBoolean(state, "was_double_tap", false);
  LuaSetRawBoolean(state, "is_pinching", false);
  lua_pop(state, 1);
}

// What the developer hot keys switch; the statistics overlay and the font preview in
// GameRender read it.
struct DeveloperViews {
  bool statistics_shown = false;
  int font_preview_mode = 0;  // 0 off, 1 and 2 the two preview variants
};

DeveloperViews& TheDeveloperViews() {
  static DeveloperViews views;
  return views;
}

constexpr int kKeyF2 = 113;
constexpr int kKeyF6 = 117;
constexpr int kKeyF8 = 119;

// Developer hot keys, after the script's update.
void UpdateDeveloperHotKeys() {
  if (!g_config.dev_mode) return;
  DeveloperViews& views = TheDeveloperViews();
  if (KeyStruck(kKeyF2)) views.statistics_shown = !views.statistics_shown;
  bool shift = KeyDown(kKeyShift);
  if (shift && KeyStruck(kKeyF6)) RunFontBenchmark();
  if (shift && KeyStruck(kKeyF8)) views.font_preview_mode = (views.font_preview_mode + 1) % 3;
}

// One overlay line: a black shadow at half alpha one pixel down and right, then the text.
void DrawOverlayLine(float x, float y, const std::string& text) {
  DrawDebugText(x + 1.0f, y + 1.0f, text, PackColor(0.0f, 0.0f, 0.0f, 0.5f));
  DrawDebugText(x, y, text, PackColor(1.0f, 1.0f, 0.9f, 1.0f));
}

void DrawStatisticsOverlay() {
  char fps[32];
  std::snprintf(fps, sizeof fps, "%d", static_cast<int>(TheFrameTimer().fps + 0.5));
  DrawOverlayLine(5.0f, 5.0f, fps);
  if (!g_config.dev_mode) return;
  DrawOverlayLine(5.0f, 20.0f, TextureStatisticsLine());
  DrawOverlayLine(5.0f, 35.0f, DrawStatisticsLine());
}

}  // namespace

void GameUpdate(float dt) {
  lua_State* state = TheLuaState();
  if (!state) return;
  UpdateLuaInputTables(state);
  LuaUpdate(dt);
  UpdateDeveloperHotKeys();
}

void GameRender() {
  if (!TheLuaState()) return;
  LuaRender();
  const RendererState& renderer = TheRenderer();
  LuaRenderStatistics statistics;
  statistics.allocated_textures_count = renderer.textures_allocated;
  statistics.allocated_textures_size = static_cast<double>(renderer.texture_bytes) / 1048576.0;
  statistics.drawn_polys_count = renderer.drawn_triangles;
  statistics.drawn_polys_size = static_cast<double>(renderer.drawn_area) / 1048576.0;
  statistics.drawn_call_count = renderer.draw_calls;
  UpdateLuaStatistics(TheLuaState(), statistics);
  const DeveloperViews& views = TheDeveloperViews();
  if (views.statistics_shown) DrawStatisticsOverlay();
  FlushBatches(kAllBatchLayers);
  if (views.font_preview_mode != 0) DrawFontPreview(views.font_preview_mode);
}

}  // namespace quib
