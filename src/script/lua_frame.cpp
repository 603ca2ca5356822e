// The per-frame steps around the script's update and render.
#include "app/engine_config.h"
#include "script/lua_base.h"
#include "script/lua_engine_tables.h"

namespace quib {
namespace {

// Refreshes the per-frame fields of the `mouse` and `touchpad` tables.
void UpdateLuaInputTables(lua_State* state) {
  // TODO(input): write mouse.x, mouse.y (logical position + 0.5, truncated, clamped to the
  // logical size), left/right/middle _click, _down and _up, wheel_up, wheel_down and
  // over_window from the platform's mouse state once it exists.
  LuaPushEngineTable(state, "mouse");
  lua_pop(state, 1);

  // Touch gestures do not exist on this platform; the pinch points are never written.
  LuaPushEngineTable(state, "touchpad");
  LuaSetRawBoolean(state, "was_double_tap", false);
  LuaSetRawBoolean(state, "is_pinching", false);
  lua_pop(state, 1);
}

// Developer hot keys, after the script's update.
void UpdateDeveloperHotKeys() {
  if (!g_config.dev_mode) return;
  // TODO(input, fonts): F2 struck toggles the statistics overlay (hidden at start);
  // Shift + F6 runs the TrueType text benchmark and logs "Font benchmark: preparing %d
  // entries (%d characters) took %.2f seconds (%.2f entry/s, %.2f chars/s)";
  // Shift + F8 advances the font-preview mode 0 -> 1 -> 2 -> 0.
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
  // TODO(renderer): write the renderer statistics fields of the `quib` table
  // (LuaPushEngineTable(state, "quib") and raw writes).
  // TODO(renderer, fonts): when the statistics overlay is shown, draw with the debug font the
  // averaged frame rate ("%d", +0.5 truncated) at (5, 5), and in developer mode
  // "Allocated: %d, %.2f MB" at (5, 20) and "Drawn: %d, %.1f MB, calls: %d" at (5, 35), each
  // line first shadowed one pixel down-right in black at alpha 0.5, then in (1, 1, 0.9, 1).
  // TODO(renderer): FlushBatches(100).
  // TODO(fonts): draw the font preview when its mode is not 0 (second variant for mode 2).
}

}  // namespace quib
