// The text functions of the script API on the bitmap-font path.
#pragma once

#include <lua.hpp>

namespace quib {

// gfx_render_simple_text, gfx_load_font, gfx_release_font, gfx_set_font, gfx_render_text,
// gfx_text_size, gfx_set_asian_wrapping_mode.
void RegisterTextFunctions(lua_State* state);

}  // namespace quib
