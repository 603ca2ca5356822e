/*
 * Registers the input, keyboard and mouse globals for scripts. Each wrapper reads its Lua
 * arguments through the lua_api_args helpers, calls the input module and pushes at most one
 * result. The three key tests share one template body, instantiated once per predicate at
 * registration.
 */
#include "script/lua_api_input.h"

#include "input/input.h"
#include "input/key_names.h"
#include "script/lua_api_args.h"
#include "script/lua_guard.h"

namespace quib {
namespace {

// The key named by argument 1 (a string, or a number read as its text); anything else names
// no key.
int KeyArgument(lua_State* state) { return KeyCodeFromName(ApiArgString(state, 1)); }

// The test is a template argument, not a runtime value, so each instantiation is a separate plain
// function that LuaRegisterFunction can take, one per predicate.
template <bool (*test)(int)>
int ScriptKeyTest(lua_State* state) {
  lua_pushboolean(state, test(KeyArgument(state)));
  return 1;
}

int ScriptKbdChars(lua_State* state) {
  const std::string& typed = TypedCharacters();
  // Nothing typed gives nil rather than an empty string, so a script can test the result directly.
  if (typed.empty()) {
    lua_pushnil(state);
  } else {
    lua_pushlstring(state, typed.data(), typed.size());
  }
  return 1;
}

// No on-screen keyboard on this platform.
int ScriptKbdShow(lua_State*) { return 0; }

int ScriptInputReset(lua_State*) {
  ResetInput();
  return 0;
}

// input_enable ([bool]): only a boolean changes the setting (and clears the state).
int ScriptInputEnable(lua_State* state) {
  if (lua_type(state, 1) == LUA_TBOOLEAN) SetInputEnabled(ApiArgTruthy(state, 1));
  // The setting is pushed after any change, so calling with no boolean just reads it.
  lua_pushboolean(state, TheInput().input_enabled);
  return 1;
}

int ScriptMouseHardwareCursor(lua_State* state) {
  // The current setting is the default, so a non-boolean argument passes it back unchanged.
  SetHardwareCursor(ApiArgBooleanOnly(state, 1, TheInput().hardware_cursor));
  return 0;
}

int ScriptMouseBlockOutNotPressed(lua_State* state) {
  // Inverted: a truthy argument clears the flag, and a false or absent one sets it.
  TheInput().block_out_not_pressed = !ApiArgTruthy(state, 1);
  return 0;
}

int ScriptMouseSetOffsetXY(lua_State* state) {
  SetMouseOffset(TheInput().mouse, static_cast<float>(ApiArgNumber(state, 1)),
                 static_cast<float>(ApiArgNumber(state, 2)));
  return 0;
}

}  // namespace

void RegisterInputFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptInputReset>(state, "input_reset");
  LuaRegisterFunction<ScriptInputEnable>(state, "input_enable");
  LuaRegisterFunction<ScriptKeyTest<KeyStruck>>(state, "kbd_struck");
  LuaRegisterFunction<ScriptKeyTest<KeyStruckOrRepeated>>(state, "kbd_repeat");
  LuaRegisterFunction<ScriptKeyTest<KeyDown>>(state, "kbd_down");
  LuaRegisterFunction<ScriptKbdChars>(state, "kbd_chars");
  LuaRegisterFunction<ScriptKbdShow>(state, "kbd_show");
  LuaRegisterFunction<ScriptMouseHardwareCursor>(state, "mouse_hardware_cursor");
  LuaRegisterFunction<ScriptMouseBlockOutNotPressed>(state, "mouse_block_out_not_pressed");
  LuaRegisterFunction<ScriptMouseSetOffsetXY>(state, "mouse_set_offset_xy");
}

}  // namespace quib
