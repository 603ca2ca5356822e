/*
 * Wraps a loaded particle effect as a visual component. Setup loads the effect and its options.
 * updateComponent moves the emitter into place, advances the effect and detects its end. render
 * draws it in the frame of the owner's parent or layer. The emitter position combines the
 * component's offset with the owner's local transform, while rendering applies the transform one
 * level above the owner. on_finished fires once, and kill_when_finished kills the owner on every
 * update that finds the effect finished.
 */
#include "scene/particle_component.h"

#include "diag/log.h"
#include "scene/game_object.h"
#include "scene/layer.h"

namespace quib {

const LuaMethod<ParticleComponent> ParticleComponent::kLuaMethods[] = {
    {"finished", &ParticleComponent::luaFinished},
    {"restart", &ParticleComponent::luaRestart},
    {"start", &ParticleComponent::luaStart},
    {"stop", &ParticleComponent::luaStop},
    {"set_kill_when_finished", &ParticleComponent::luaSetKillWhenFinished},
    {nullptr, nullptr},
};

ParticleComponent::ParticleComponent() { id_ = "particle"; }

ParticleComponent::~ParticleComponent() { FreeParticleEffect(effect_); }

void ParticleComponent::registerLuaMethods(lua_State* state) {
  VisualComponent::registerLuaMethods(state);
  LuaMethodGroup<ParticleComponent>::Register(state);
}

void ParticleComponent::setupFromTable(lua_State* state) {
  VisualComponent::setupFromTable(state);
  auto file = LuaTableGetString(state, "particle");
  if (file) {
    std::unique_ptr<ParticleEffect> loaded = LoadParticleEffect(*file);
    // A table with a particle field replaces the current effect, and a failed load leaves none.
    FreeParticleEffect(effect_);
    effect_ = std::move(loaded);
    if (effect_) SetEmitterPosition(*effect_, 0, 0);
  }
  if (!effect_) {
    QUIB_ERROR("Particle component is missing particle FX definition (%s)\n",
               file ? file->c_str() : "(null)");
  }
  // Keeps its current value unless the table holds a boolean for it.
  if (LuaTableHasBoolean(state, "kill_when_finished")) {
    kill_when_finished_ = LuaTableGetBoolean(state, "kill_when_finished");
  }
  if (auto name = LuaTableGetString(state, "on_finished")) {
    on_finished_.name = *name;
    on_finished_.named = true;
  }
  placeEmitter();
}

void ParticleComponent::finalizeSetup() {
  VisualComponent::finalizeSetup();
  on_finished_.own = hasLuaFunction("on_finished");
}

void ParticleComponent::placeEmitter() {
  if (!effect_) return;
  // Example: offset (10,5) with the owner at (100,50), scale 2 and angle 0: scaled to (20,10),
  // then moved to (120,60).
  NodeTransform local = localTransform();
  float x = local.x;
  float y = local.y;
  if (const GameObject* owner = ownerObject()) {
    NodeTransform o = owner->localTransform();
    x *= o.scale_x;
    y *= o.scale_y;
    Rotate(x, y, o.angle * kDegreesToRadians);
    x += o.x;
    y += o.y;
  }
  SetEmitterPosition(*effect_, x, y);
}

void ParticleComponent::updateComponent(float dt) {
  if (!effect_) return;
  updateWorldTransform();
  placeEmitter();
  UpdateParticleEffect(*effect_, dt);
  // Finished means emission has stopped and no particles remain; a stopped effect with live
  // particles is still running.
  finished_ = !IsEmitting(*effect_) && HasNoLiveParticles(*effect_);
  if (!finished_) return;
  // on_finished_fired_ limits the callback to one call, although finished_ stays true on later
  // updates.
  if (!on_finished_fired_) {
    on_finished_fired_ = true;
    callNamedCallbacks("on_finished", on_finished_, callbackLayer(), this);
  }
  if (kill_when_finished_) {
    if (GameObject* owner = ownerObject()) owner->kill();
  }
}

void ParticleComponent::render() {
  if (!effect_) return;
  updateWorldTransform();
  const float alpha = drawAlpha();
  beginRenderState();
  NodeTransform frame;
  // The owner's own transform is already in the emitter position, so the frame is the owner's
  // parent, else its layer, else a default NodeTransform.
  if (const GameObject* owner = ownerObject()) {
    if (const GameClass* parent = owner->parent()) {
      frame = parent->effectiveTransform();
    } else if (const Layer* layer = owner->layer()) {
      frame = layer->effectiveTransform();
    }
  }
  SetRenderTransform(*effect_, frame.x, frame.y, frame.angle, frame.scale_x, frame.scale_y);
  SetRenderAlpha(*effect_, alpha);
  RenderParticleEffect(*effect_);
  endRenderState();
}

int ParticleComponent::luaFinished(lua_State* state) {
  lua_pushboolean(state, finished_);
  return 1;
}

int ParticleComponent::luaRestart(lua_State*) {
  if (effect_) RestartParticleEffect(*effect_);
  finished_ = false;
  return 0;
}

int ParticleComponent::luaStart(lua_State*) {
  if (!effect_) return 0;
  // A finished effect is restarted to emit again; an unfinished one only has emission switched
  // back on.
  if (finished_) {
    RestartParticleEffect(*effect_);
    finished_ = false;
  } else {
    SetEmitting(*effect_, true);
  }
  return 0;
}

int ParticleComponent::luaStop(lua_State* state) {
  if (!effect_) return 0;
  // With a true second argument the effect is restarted before emission is turned off; any other
  // value only stops emission and keeps the live particles.
  bool clear = lua_type(state, 2) == LUA_TBOOLEAN && lua_toboolean(state, 2);
  if (clear) RestartParticleEffect(*effect_);
  SetEmitting(*effect_, false);
  return 0;
}

int ParticleComponent::luaSetKillWhenFinished(lua_State* state) {
  kill_when_finished_ = LuaArgBoolean(state);
  return 0;
}

}  // namespace quib
