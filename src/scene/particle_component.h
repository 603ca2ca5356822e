// ParticleComponent: owns a particle effect, keeps its emitters at the component's place in
// the frame of the owning object's parent (particles already emitted stay where they are
// when the object moves), draws it with that parent's transform, and reports when the effect
// has finished: on_finished fires once in the component's life, and kill_when_finished kills
// the owning object.
#pragma once

#include <memory>

#include "particles/particle.h"
#include "scene/visual_component.h"

namespace quib {

class ParticleComponent : public VisualComponent {
 public:
  static constexpr char kLuaClassName[] = "ParticleComponent";
  static const LuaMethod<ParticleComponent> kLuaMethods[];

  ParticleComponent();
  ~ParticleComponent() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  void finalizeSetup() override;
  void updateComponent(float dt) override;
  void render() override;

  ParticleEffect* effect() const { return effect_.get(); }
  bool finished() const { return finished_; }

  int luaFinished(lua_State* state);
  int luaRestart(lua_State* state);
  int luaStart(lua_State* state);
  int luaStop(lua_State* state);
  int luaSetKillWhenFinished(lua_State* state);

 private:
  // The component's place in the frame of the owner's parent.
  void placeEmitter();

  std::unique_ptr<ParticleEffect> effect_;
  bool finished_ = false;
  bool kill_when_finished_ = false;
  ScriptCallback on_finished_;
  bool on_finished_fired_ = false;
};

}  // namespace quib
