// Fatal errors across the Lua boundary.
//
// The engine links the C build of Lua 5.1: a Lua error is a longjmp. Two rules follow.
//
// 1. No C++ exception may unwind through the VM's C frames. ReportError ends the engine by
//    throwing ErrorException, so every C function the engine registers with Lua (API
//    functions, method thunks, class constructors and finalizers) runs its body through
//    LuaGuardedCall (or is registered as LuaGuarded<Function>). The guard catches the
//    exception, lets the body's C++ objects be destroyed by the normal unwinding, marks a
//    fatal error pending and only then raises a Lua error whose value is the fatal marker.
//    LuaCallProtected, LuaDoFile and LuaDoString look at the pending mark whenever lua_pcall
//    returns - on failure, and on success too, because a script may have caught the marker
//    with pcall - and throw ErrorException again on the C++ side without a second report:
//    ReportError already logged the error. So a fatal error inside a bound method ends the
//    engine through the entry point with exactly one report.
//    While a fatal error is pending, a guarded function raises the marker at once instead of
//    running, so a script that swallowed it cannot go on using the engine.
//
// 2. A longjmp must never skip a C++ object with a non-trivial destructor. LuaRaiseError,
//    lua_error and every raising Lua call (luaL_check*, lua_gettable with metamethods, ...)
//    may only be made from a body in which no such object is alive. Code that owns
//    std::string, containers or smart pointers reports through QUIB_ERROR (an exception)
//    instead. The guard's own frame holds only trivial values.
//
// A Lua panic (an error outside any protected call) cannot longjmp into nothing: the state is
// made with a panic function that prints the message, and Lua then exits.
//
// Built with LuaJIT (QUIB_LUAJIT) the same rules hold; there a Lua error unwinds the stack
// like an exception of its own kind (C++ destructors run), which the guard lets through.
#pragma once

#include <lua.hpp>

#include "diag/log.h"

namespace quib {

// True from the moment a guarded function caught a fatal error until the error is thrown
// again on the C++ side.
bool LuaFatalPending();
// Forgets a pending fatal error (a new or closed Lua state starts without one).
void LuaClearFatalPending();

// Marks a fatal error pending and raises the fatal marker as a Lua error. The caller's frame
// and every C frame up to the catching lua_pcall must hold only trivial objects.
[[noreturn]] void LuaRaiseFatal(lua_State* state);

// True when the value at index is the fatal marker.
bool LuaIsFatalMarker(lua_State* state, int index);

// Clears the pending mark and throws ErrorException (the error was reported already).
[[noreturn]] void LuaThrowPendingFatal();

// Reports an exception other than ErrorException that reached the Lua boundary (it logs the
// fatal report and returns, so the guard can raise the marker).
void LuaReportStrayException(const char* what) noexcept;

// Whether a guarded function refuses to run while a fatal error is pending. Finalizers run
// regardless, so native objects are still deleted.
enum class LuaGuardMode { kRefuseWhenFatal, kAlwaysRun };

// Runs body(state) -> result count for a C function called by Lua; see rule 1 above.
template <LuaGuardMode mode = LuaGuardMode::kRefuseWhenFatal, class Body>
int LuaGuardedCall(lua_State* state, Body body) {
  if (mode == LuaGuardMode::kRefuseWhenFatal && LuaFatalPending()) LuaRaiseFatal(state);
  int results = 0;
  bool fatal = false;
  try {
    results = body(state);
  } catch (const ErrorException&) {
    fatal = true;
  } catch (const std::exception& error) {
    LuaReportStrayException(error.what());
    fatal = true;
  } catch (...) {
#ifdef LUAJIT_VERSION
    // LuaJIT raises Lua errors by unwinding as a foreign exception, which only catch (...)
    // sees: it passes on to the VM. Any other exception not derived from std::exception goes
    // with it and reaches the protected call as the Lua error "C++ exception".
    throw;
#else
    LuaReportStrayException("unknown exception");
    fatal = true;
#endif
  }
  // Every C++ object of the body is gone here: raising is safe.
  if (fatal) LuaRaiseFatal(state);
  return results;
}

// A C function for Lua that runs function through the guard.
template <lua_CFunction function, LuaGuardMode mode = LuaGuardMode::kRefuseWhenFatal>
int LuaGuarded(lua_State* state) {
  return LuaGuardedCall<mode>(state, function);
}

// Sets the global name to the guarded function.
template <lua_CFunction function>
void LuaRegisterFunction(lua_State* state, const char* name) {
  lua_pushcfunction(state, (LuaGuarded<function>));
  lua_setfield(state, LUA_GLOBALSINDEX, name);
}

}  // namespace quib
