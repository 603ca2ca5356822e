// The input functions of the script API: input_, kbd_ and mouse_.
#pragma once

#include <lua.hpp>

namespace quib {

// Registers input_reset, input_enable, kbd_struck, kbd_repeat, kbd_down, kbd_chars, kbd_show,
// mouse_hardware_cursor, mouse_block_out_not_pressed and mouse_set_offset_xy as globals.
void RegisterInputFunctions(lua_State* state);

}  // namespace quib
