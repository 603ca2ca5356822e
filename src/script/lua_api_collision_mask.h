// gfx_ collision mask functions: scripts load shared collision masks as handles, ask their
// size and test points against them. A handle is light userdata the engine checks on every
// use, so a released or made-up handle gets a Lua error instead of touching freed memory.
#pragma once

#include <lua.hpp>

namespace quib {

// gfx_collision_mask_load, gfx_collision_mask_release, gfx_collision_mask_size,
// gfx_collision_mask_test.
void RegisterCollisionMaskFunctions(lua_State* state);

}  // namespace quib
