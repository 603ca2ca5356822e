// The Lua host: the one Lua state of the process, running script files and code strings,
// protected calls of script functions with a traceback and a fatal report, the lifecycle
// callbacks the engine drives the game with, the per-frame steps around update and render,
// and the readers of settings tables.
//
// All Lua activity is on the main thread. How fatal errors cross the Lua boundary is
// described in script/lua_guard.h.
#pragma once

#include <lua.hpp>

#include <optional>
#include <string>

namespace quib {

// The process-wide state; null when none exists.
lua_State* TheLuaState();

// The heap the state allocates from (script/lua_heap.h); null without a state.
class LuaHeap;
LuaHeap* TheLuaHeap();

// Creates the state if none exists (on the engine's Lua heap, with a panic function that
// prints the message, after which Lua exits) and opens the base, table, string, math and
// debug libraries.
void LuaCreateState();
// The registration step: the script-visible classes, the API functions and the globals
// `mouse`, `touchpad`, `dev_mode` and `quib`.
void LuaRegisterApi();
// Closes the state (finalizing every script-owned engine object) and clears the variable.
void LuaCloseState();

// Loads path through the storage (missing file fatal), runs it with the traceback handler and
// discards its results. Every failure is fatal, so it returns true.
bool LuaDoFile(const char* path);
// Compiles and runs text (chunk name = text) without a message handler. A failure is only a
// warning, unless a bound function inside it hit a fatal error.
void LuaDoString(const char* text);
// Calls the function below the nargs arguments on top of the stack, in protected mode with the
// traceback handler; leaves nresults results. A failure is reported fatally with tag (the
// calling engine operation) and the caller's file and line; tag and file may be null.
void LuaCallProtected(int nargs, int nresults, const char* tag, const char* file, int line);
// The message handler: the error value in, debug.traceback(value, 0) out.
int LuaTraceback(lua_State* state);
// Formats at most 1020 characters and raises them as a Lua error (a longjmp). Only for code
// with no C++ object with a non-trivial destructor alive between here and the catching
// lua_pcall (see script/lua_guard.h, rule 2).
[[noreturn]] void LuaRaiseError(lua_State* state, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Lifecycle callbacks, each calling its global through LuaCallProtected.
void LuaBoot();
void LuaInit();
void LuaUpdate(double dt);
void LuaRender();
void LuaOnLostFocus();
void LuaOnRegainedFocus();
void LuaRecreate();
// True when the script defines `exit` (it was called).
bool LuaOnExit();
// Calls `destroy` if defined; does nothing without a state.
void LuaDestroy();

// The per-frame steps of the frame loop.
void GameUpdate(float dt);
void GameRender();

// Readers of the settings table on top of the stack. They push nothing net and never raise;
// a top value that is not a table answers false, nothing or 0. Fields are read raw (no
// metamethods), and strings are copied out, so the answer outlives the table.
bool LuaTableHasString(lua_State* state, const char* key);
bool LuaTableHasNumber(lua_State* state, const char* key);
bool LuaTableHasBoolean(lua_State* state, const char* key);
std::optional<std::string> LuaTableGetString(lua_State* state, const char* key);
double LuaTableGetNumber(lua_State* state, const char* key);
// The number truncated toward zero and saturated to the int range (SaturatedInt); 0 as above.
int LuaTableGetInt(lua_State* state, const char* key);
bool LuaTableGetBoolean(lua_State* state, const char* key);
// Pushes table[key] (raw) of the table on top and answers true, or pushes nothing and answers
// false when the top value is not a table. A key the live LuaSettingsKeys scope knows to be
// absent is pushed as nil without a lookup.
bool LuaTablePushField(lua_State* state, const char* key);
// As LuaTablePushField, but a key the live LuaSettingsKeys scope knows to be absent pushes
// nothing either and answers false: the field reads as nil with no Lua call at all. The
// readers above are built on it.
bool LuaTablePushHeldField(lua_State* state, const char* key);

// While a LuaSettingsKeys lives, the readers look a key up in the table at index only when
// the table holds a string key of that text: every other key reads as absent (nil) without
// becoming a Lua string first. A settings table names a few of the many keys a class reads,
// so a setup pass costs little more than its present keys. The keys are listed once, when
// the scope starts; the table must not change while the scope lives (the readers run no Lua
// code). Other tables, and tables with more keys than are listed, are read as usual. Scopes
// nest; main thread only.
class LuaSettingsKeys {
 public:
  LuaSettingsKeys(lua_State* state, int index);
  ~LuaSettingsKeys();
  LuaSettingsKeys(const LuaSettingsKeys&) = delete;
  LuaSettingsKeys& operator=(const LuaSettingsKeys&) = delete;

  // False when the scope's table is on top of the stack and holds no string key `key`.
  static bool MayHold(lua_State* state, const char* key);

 private:
  static constexpr int kMaxKeys = 16;
  struct Key {
    const char* text;
    size_t size;
  };
  const void* table_ = nullptr;  // null: every key may be present
  int count_ = 0;
  Key keys_[kMaxKeys];
  LuaSettingsKeys* outer_;
};

}  // namespace quib
