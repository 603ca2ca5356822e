// gfx_particle_ functions: particle effects started, moved, advanced and drawn by the scripts
// themselves, outside any scene. Each effect belongs to its handle until gfx_particle_release.
#include <memory>
#include <string_view>

#include "particles/particle.h"
#include "script/lua_api_args.h"
#include "script/lua_api_graphics.h"
#include "script/lua_guard.h"
#include "script/script_handles.h"

namespace quib {
namespace {

ParticleEffect& EffectArg(lua_State* state, const char* function) {
  return *static_cast<ParticleEffect*>(
      LuaHandleArg(state, 1, ScriptHandleKind::kParticleEffect, function, "the effect"));
}

// gfx_particle_start (file, x, y) -> handle, or nil when the file holds no effect.
int ScriptParticleStart(lua_State* state) {
  std::unique_ptr<ParticleEffect> effect = LoadParticleEffect(ApiArgStringView(state, 1));
  void* handle = nullptr;
  if (effect) {
    SetEmitterPosition(*effect, ApiArgFloat(state, 2), ApiArgFloat(state, 3));
    handle = TheScriptHandles().add(ScriptHandleKind::kParticleEffect, effect.get());
  }
  if (handle) {
    effect.release();
    lua_pushlightuserdata(state, handle);
  } else {
    FreeParticleEffect(effect);
    lua_pushnil(state);
  }
  return 1;
}

int ScriptParticleRestart(lua_State* state) {
  RestartParticleEffect(EffectArg(state, "gfx_particle_restart"));
  return 0;
}

// gfx_particle_stop (effect, clear): emission off; with clear = true the live particles go.
int ScriptParticleStop(lua_State* state) {
  ParticleEffect& effect = EffectArg(state, "gfx_particle_stop");
  if (lua_type(state, 2) == LUA_TBOOLEAN && lua_toboolean(state, 2)) {
    RestartParticleEffect(effect);
  }
  SetEmitting(effect, false);
  return 0;
}

int ScriptParticleRelease(lua_State* state) {
  EffectArg(state, "gfx_particle_release");
  std::unique_ptr<ParticleEffect> effect(static_cast<ParticleEffect*>(
      TheScriptHandles().remove(lua_touserdata(state, 1), ScriptHandleKind::kParticleEffect)));
  FreeParticleEffect(effect);
  return 0;
}

int ScriptParticleSetPos(lua_State* state) {
  SetEmitterPosition(EffectArg(state, "gfx_particle_set_pos"), ApiArgFloat(state, 2),
                     ApiArgFloat(state, 3));
  return 0;
}

int ScriptParticleSetAngle(lua_State* state) {
  SetEmitterAngle(EffectArg(state, "gfx_particle_set_angle"), ApiArgFloat(state, 2));
  return 0;
}

// gfx_particle_update (effect, dt) -> whether it still emits or has live particles.
int ScriptParticleUpdate(lua_State* state) {
  ParticleEffect& effect = EffectArg(state, "gfx_particle_update");
  UpdateParticleEffect(effect, ApiArgFloat(state, 2));
  lua_pushboolean(state, IsEmitting(effect) || !HasNoLiveParticles(effect));
  return 1;
}

int ScriptParticleRender(lua_State* state) {
  RenderParticleEffect(EffectArg(state, "gfx_particle_render"));
  return 0;
}

}  // namespace

void RegisterParticleFunctions(lua_State* state) {
  LuaRegisterFunction<ScriptParticleStart>(state, "gfx_particle_start");
  LuaRegisterFunction<ScriptParticleRestart>(state, "gfx_particle_restart");
  LuaRegisterFunction<ScriptParticleStop>(state, "gfx_particle_stop");
  LuaRegisterFunction<ScriptParticleRelease>(state, "gfx_particle_release");
  LuaRegisterFunction<ScriptParticleSetPos>(state, "gfx_particle_set_pos");
  LuaRegisterFunction<ScriptParticleSetAngle>(state, "gfx_particle_set_angle");
  LuaRegisterFunction<ScriptParticleUpdate>(state, "gfx_particle_update");
  LuaRegisterFunction<ScriptParticleRender>(state, "gfx_particle_render");
}

}  // namespace quib
