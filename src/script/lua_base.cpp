#include "script/lua_base.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "diag/log.h"
#include "script/lua_guard.h"
#include "script/lua_heap.h"
#include "script/music_notice.h"
#include "storage/storage.h"

namespace quib {
namespace {

lua_State* g_lua_state = nullptr;
// The heap of g_lua_state; it outlives the state's lua_close.
std::unique_ptr<LuaHeap> g_lua_heap;

const char* ErrorCodeName(int code) {
  switch (code) {
    case 1: return "LUA_YIELD error";
    case 2: return "Runtime error";
    case 3: return "Syntax error during pre-compilation";
    case 4: return "Memory allocation error";
    case 5: return "Error while running the error handler function";
    default: return "Unknown error";
  }
}

// The text of the error value at index: a string as it is, a number in Lua's own number
// form, anything else "(error with no message)". Copied out and never raising.
std::string ErrorText(lua_State* state, int index) {
  switch (lua_type(state, index)) {
    case LUA_TSTRING: {
      size_t size = 0;
      const char* text = lua_tolstring(state, index, &size);
      return std::string(text, size);
    }
    case LUA_TNUMBER: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, lua_tonumber(state, index));
      return buffer;
    }
    default:
      return "(error with no message)";
  }
}

// The last component of a source path, as fatal reports name files.
const char* FileName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Pushes the global name, read raw so that a metatable on the globals table cannot raise
// outside a protected call.
void PushGlobal(lua_State* state, const char* name) {
  lua_pushstring(state, name);
  lua_rawget(state, LUA_GLOBALSINDEX);
}

// A lifecycle callback without arguments. A required one is called even when it is nil, so
// a missing one ends in Lua's error for calling a nil value; an optional nil one is skipped.
// Returns whether it was called.
bool CallLifecycle(const char* global, bool required, const char* tag, int line) {
  lua_State* state = g_lua_state;
  if (!state) return false;
  PushGlobal(state, global);
  if (!required && lua_isnil(state, -1)) {
    lua_pop(state, 1);
    return false;
  }
  LuaCallProtected(0, 0, tag, __FILE__, line);
  return true;
}

// An error outside any protected call: nothing can catch it, so the message is printed and
// Lua ends the process.
int LuaPanic(lua_State* state) {
  const char* message = lua_tostring(state, -1);
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
               message ? message : "?");
  return 0;
}

}  // namespace

lua_State* TheLuaState() { return g_lua_state; }

LuaHeap* TheLuaHeap() { return g_lua_heap.get(); }

void LuaCreateState() {
  if (g_lua_state) return;
  auto heap = std::make_unique<LuaHeap>();
  lua_State* state = lua_newstate(LuaHeap::Allocate, heap.get());
  if (!state) QUIB_ERROR("Can't create the Lua state (out of memory)");
  lua_atpanic(state, LuaPanic);
  g_lua_heap = std::move(heap);
  LuaClearFatalPending();
  const luaL_Reg libraries[] = {{"", luaopen_base},
                                {LUA_TABLIBNAME, luaopen_table},
                                {LUA_STRLIBNAME, luaopen_string},
                                {LUA_MATHLIBNAME, luaopen_math},
                                {LUA_DBLIBNAME, luaopen_debug}};
  for (const luaL_Reg& library : libraries) {
    lua_pushcfunction(state, library.func);
    lua_pushstring(state, library.name);
    lua_call(state, 1, 0);
  }
#ifdef LUAJIT_VERSION
  // LuaJIT compiles hot code only once its jit library has set the compiler up (without it
  // every script runs in the interpreter). The library's table is not offered to scripts:
  // they see the same globals on either Lua.
  lua_pushcfunction(state, luaopen_jit);
  lua_pushstring(state, LUA_JITLIBNAME);
  lua_call(state, 1, 0);
  lua_pushnil(state);
  lua_setglobal(state, LUA_JITLIBNAME);
#endif
  g_lua_state = state;
}

void LuaCloseState() {
  lua_State* state = g_lua_state;
  if (!state) return;
  // The variable stays set while the finalizers run: destructors of script-owned objects
  // unbind their engine-owned children through it.
  lua_close(state);
  g_lua_state = nullptr;
  g_lua_heap.reset();
  ClearMusicStopped();
  LuaClearFatalPending();
}

int LuaTraceback(lua_State* state) {
  // The fatal marker passes through unchanged; it carries no text.
  if (LuaIsFatalMarker(state, 1)) return 1;
  lua_getfield(state, LUA_GLOBALSINDEX, "debug");
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return 1;
  }
  lua_getfield(state, -1, "traceback");
  if (!lua_isfunction(state, -1)) {
    lua_pop(state, 2);
    return 1;
  }
  lua_pushvalue(state, 1);
  lua_pushinteger(state, 0);
  lua_call(state, 2, 1);
  return 1;
}

void LuaCallProtected(int nargs, int nresults, const char* tag, const char* file, int line) {
  lua_State* state = g_lua_state;
  if (!state) QUIB_ERROR("LuaCallProtected without a Lua state (%s)", tag ? tag : "?");
  int base = lua_gettop(state) - nargs;
  if (nargs < 0 || base < 1) {
    QUIB_ERROR("LuaCallProtected: no function below %d arguments (%s)", nargs, tag ? tag : "?");
  }
  if (LuaFatalPending()) {
    // A fatal error is on its way out: run nothing more.
    lua_settop(state, base - 1);
    LuaThrowPendingFatal();
  }
  lua_pushcfunction(state, LuaTraceback);
  lua_insert(state, base);
  int status = lua_pcall(state, nargs, nresults, base);
  if (status != 0) {
    std::string message = ErrorText(state, -1);
    lua_settop(state, base - 1);
    if (LuaFatalPending()) LuaThrowPendingFatal();
    if (!tag && !file) {
      QUIB_ERROR("LUA ERROR [%d] = %s\n%s\n", status, ErrorCodeName(status), message.c_str());
    }
    QUIB_ERROR("LUA ERROR [%d - %s],  [C source]: %s <%s:%d>\n%s\n", status,
               ErrorCodeName(status), tag ? tag : "?", file ? FileName(file) : "?", line,
               message.c_str());
  }
  lua_remove(state, base);
  if (LuaFatalPending()) {
    // The script caught the marker with pcall and went on: the error still ends the engine.
    lua_settop(state, base - 1);
    LuaThrowPendingFatal();
  }
}

bool LuaDoFile(const char* path) {
  lua_State* state = g_lua_state;
  if (!state) QUIB_ERROR("LuaDoFile without a Lua state (%s)", path);
  int base = lua_gettop(state);
  // The handler is pushed before the file buffer exists: from then on only protected Lua
  // calls are made while the buffer is alive.
  lua_pushcfunction(state, LuaTraceback);
  int status = 0;
  {
    FileBuffer buffer;
    try {
      buffer = TheStorage().LoadFile(path, true);
    } catch (...) {
      lua_settop(state, base);
      throw;
    }
    status = luaL_loadbuffer(state, reinterpret_cast<const char*>(buffer.data.get()),
                             buffer.size, path);
    if (status == 0) status = lua_pcall(state, 0, LUA_MULTRET, base + 1);
  }
  if (status != 0) {
    std::string message = ErrorText(state, -1);
    lua_settop(state, base);
    if (LuaFatalPending()) LuaThrowPendingFatal();
    QUIB_ERROR("LUA ERROR [%d - %s] during loading file: \"%s\"\n%s\n", status,
               ErrorCodeName(status), path, message.c_str());
  }
  lua_settop(state, base);
  if (LuaFatalPending()) LuaThrowPendingFatal();
  return true;
}

void LuaDoString(const char* text) {
  lua_State* state = g_lua_state;
  if (!state) return;
  int base = lua_gettop(state);
  int status = luaL_loadbuffer(state, text, std::strlen(text), text);
  if (status == 0) status = lua_pcall(state, 0, LUA_MULTRET, 0);
  lua_settop(state, base);
  if (LuaFatalPending()) LuaThrowPendingFatal();
  if (status != 0) QUIB_WARNING("LUA ERROR in dostring: \"%s\"", text);
}

void LuaRaiseError(lua_State* state, const char* format, ...) {
  char buffer[kLogLineLimit + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  lua_pushstring(state, buffer);
  lua_error(state);
  __builtin_unreachable();
}

void LuaBoot() { CallLifecycle("boot", true, "LuaBoot", __LINE__); }

void LuaInit() { CallLifecycle("init", true, "LuaInit", __LINE__); }

void LuaUpdate(double dt) {
  lua_State* state = g_lua_state;
  if (!state) return;
  PushGlobal(state, "update");
  lua_pushnumber(state, dt);
  LuaCallProtected(1, 0, "LuaUpdate", __FILE__, __LINE__);

  // Taken every frame, so a finished track is heard of in the first update after it ended;
  // without a music_stopped function the notice is dropped.
  std::optional<std::string> music = TakeMusicStopped();
  if (!music) return;
  PushGlobal(state, "music_stopped");
  if (lua_isnil(state, -1)) {
    lua_pop(state, 1);
    return;
  }
  lua_pushlstring(state, music->data(), music->size());
  LuaCallProtected(1, 0, "LuaUpdate", __FILE__, __LINE__);
}

void LuaRender() { CallLifecycle("render", true, "LuaRender", __LINE__); }

void LuaOnLostFocus() { CallLifecycle("on_lost_focus", false, "LuaOnLostFocus", __LINE__); }

void LuaOnRegainedFocus() {
  CallLifecycle("on_regained_focus", false, "LuaOnRegainedFocus", __LINE__);
}

void LuaRecreate() { CallLifecycle("recreate", false, "LuaRecreate", __LINE__); }

bool LuaOnExit() { return CallLifecycle("exit", false, "LuaOnExit", __LINE__); }

void LuaDestroy() { CallLifecycle("destroy", false, "LuaDestroy", __LINE__); }

}  // namespace quib
