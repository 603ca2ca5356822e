#include "script/lua_guard.h"

namespace quib {
namespace lua_guard_detail {

bool g_fatal_pending = false;

}  // namespace lua_guard_detail

namespace {

using lua_guard_detail::g_fatal_pending;

// Its address is the fatal marker, a light userdata no script can make on its own.
const char kFatalMarker = 0;

}  // namespace

void LuaClearFatalPending() { g_fatal_pending = false; }

void LuaRaiseFatal(lua_State* state) {
  g_fatal_pending = true;
  // The calling C function's own slots are dropped, so pushing the marker always has room.
  lua_settop(state, 0);
  lua_pushlightuserdata(state, const_cast<char*>(&kFatalMarker));
  lua_error(state);
  // lua_error does not return; this keeps the compiler sure of it.
  __builtin_unreachable();
}

bool LuaIsFatalMarker(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TLIGHTUSERDATA &&
         lua_touserdata(state, index) == &kFatalMarker;
}

void LuaThrowPendingFatal() {
  g_fatal_pending = false;
  throw ErrorException();
}

void LuaReportStrayException(const char* what) noexcept {
  try {
    QUIB_ERROR("Unexpected C++ exception in a function called from Lua: %s", what);
  } catch (...) {
    // ReportError always throws after reporting; the guard raises the marker next.
  }
}

}  // namespace quib
