// gfx_ functions beside text and collision masks: display and render state, bitmaps and
// immediate drawing (sprites, boxes, vertex tables, render targets) and particle effects
// driven directly by the scripts. Bitmaps and effects reach scripts as handles of the script
// handle table (script_handles.h). A bitmap handle stands for the scripts' own holds of a
// texture: each gfx_load_bitmap or gfx_create_bitmap adds one, each gfx_release_bitmap gives
// one back, and the handle ends with the last, so a script can never release a texture that
// components still hold.
#pragma once

#include <lua.hpp>

namespace quib {

// gfx_enable_dithering_16_bit to gfx_screenshot.
void RegisterDisplayFunctions(lua_State* state);
// gfx_color to gfx_crop_sprite.
void RegisterBitmapFunctions(lua_State* state);
// gfx_particle_start to gfx_particle_render.
void RegisterParticleFunctions(lua_State* state);

// After the Lua state is closed: effects still held by scripts are freed, mask handles are
// deleted and bitmap handles forgotten. The masks' and textures' holds stay, so the exit
// reports list what the game never released.
void ReleaseScriptHandles();

}  // namespace quib
