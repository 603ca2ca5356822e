/*
 * Copies the renderer's statistics into number fields of the `quib` table that scripts read; each
 * update pushes that table, sets all five fields on it and pops it again.
 */
#include "script/lua_api_statistics.h"

#include "script/lua_engine_tables.h"

namespace quib {

void UpdateLuaStatistics(lua_State* state, const LuaRenderStatistics& statistics) {
  LuaPushEngineTable(state, "quib");
  LuaSetRawNumber(state, "allocated_textures_count", statistics.allocated_textures_count);
  LuaSetRawNumber(state, "allocated_textures_size", statistics.allocated_textures_size);
  LuaSetRawNumber(state, "drawn_polys_count", statistics.drawn_polys_count);
  LuaSetRawNumber(state, "drawn_polys_size", statistics.drawn_polys_size);
  LuaSetRawNumber(state, "drawn_call_count", statistics.drawn_call_count);
  // Drops the table pushed above, so the Lua stack ends as it began.
  lua_pop(state, 1);
}

}  // namespace quib
