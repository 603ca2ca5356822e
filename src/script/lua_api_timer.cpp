// timer_*: the frame timer as scripts see it.
#include <cmath>

#include "base/frame_timer.h"
#include "script/lua_api_args.h"
#include "script/lua_api_system.h"
#include "script/lua_guard.h"

namespace quib {
namespace {

// timer_catchup (): the time spent so far is dropped from the next update's step.
int ScriptTimerCatchup(lua_State*) {
  TimerReset(TheFrameTimer());
  return 0;
}

// timer_time () -> seconds since the timer started, measured at the call.
int ScriptTimerTime(lua_State* state) {
  lua_pushnumber(state, TimerSecondsSinceStart(TheFrameTimer()));
  return 1;
}

// timer_systime () -> the engine clock in seconds.
int ScriptTimerSystime(lua_State* state) {
  lua_pushnumber(state, TimerSystemSeconds(TheFrameTimer()));
  return 1;
}

// timer_fps (per_second) -> frames per second, truncated: with true the value sampled once a
// second, otherwise the running average of every frame.
int ScriptTimerFps(lua_State* state) {
  const FrameTimer& timer = TheFrameTimer();
  bool per_second = ApiArgBooleanOnly(state, 1, false);
  lua_pushnumber(state, std::trunc(per_second ? timer.fps_per_second : timer.fps));
  return 1;
}

}  // namespace

void RegisterTimerFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptTimerCatchup>(state, "timer_catchup");
  LuaRegisterFunction<ScriptTimerTime>(state, "timer_time");
  LuaRegisterFunction<ScriptTimerSystime>(state, "timer_systime");
  LuaRegisterFunction<ScriptTimerFps>(state, "timer_fps");
}

}  // namespace quib
