// The renderer statistics fields of the `quib` table.
#pragma once

#include <lua.hpp>

namespace quib {

struct LuaRenderStatistics {
  double allocated_textures_count = 0;  // textures alive
  double allocated_textures_size = 0;   // their bytes / 1048576
  double drawn_polys_count = 0;         // triangles drawn this frame
  double drawn_polys_size = 0;          // area drawn this frame, in pixels / 1048576
  double drawn_call_count = 0;          // draw calls this frame
};

// Writes the statistics into the global `quib` (looked up by name each time; the engine's
// own table when a script replaced the global with something else).
void UpdateLuaStatistics(lua_State* state, const LuaRenderStatistics& statistics);

}  // namespace quib
