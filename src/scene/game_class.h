// GameClass: the base of every node of the scene tree (scenes, layers, game objects and
// components). A node has an id, enabled and dead flags, kill and destroy callbacks, a 2D
// transform whose five channels (x, y, angle, scale x, scale y) are interpolators, a sort
// depth z, the world transform derived from its parent, and calls scheduled by the script.
//
// Life of a node: made by a script constructor (script-owned), attached to a parent (the
// parent owns it from then on), set up and finalized; `kill` marks it dead and its parent
// deletes it at the end of the parent's next update. Deletion goes through DestroyNodes:
// the node is unlinked first, then its on_destroy runs (and its children are destroyed the
// same way), then it is freed. Destructors never call scripts: a node freed by Lua's
// collector or at shutdown goes without callbacks.
#pragma once

#include <lua.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/block_pool.h"

#include "scene/interpolator.h"
#include "scene/scheduled_calls.h"
#include "script/lua_base.h"
#include "script/lua_bound.h"
#include "script/luna.h"
#include "script/script_callback.h"

namespace quib {

class Layer;

// A node's transform values: local ones, or world ones once it has a parent.
struct NodeTransform {
  float x = 0;
  float y = 0;
  float angle = 0;
  float scale_x = 1;
  float scale_y = 1;
};

inline constexpr float kDegreesToRadians = 0.01745329238474369f;

// Turns (x, y) about the origin as the world transform turns a child: positive radians turn
// clockwise on screen (y grows downwards). The cosine and sine of the last angle are kept, so
// nodes under an unrotated (or equally rotated) parent pay for no trigonometry.
void Rotate(float& x, float& y, float radians);

class GameClass : public LuaClass {
 public:
  static constexpr char kLuaClassName[] = "GameClass";
  static const LuaMethod<GameClass> kLuaMethods[];

  GameClass();
  ~GameClass() override;

  // Every node, of whatever class, comes from the pool of scene nodes: a game makes
  // thousands at once. A node is deleted through its virtual destructor, so the size given
  // back is always that of its own class.
  static void* operator new(size_t size) { return SceneNodePool().allocate(size); }
  static void operator delete(void* block, size_t size) noexcept {
    SceneNodePool().release(block, size);
  }
  // A class aligned beyond what the pool gives is left to the global operators.
  static void* operator new(size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
  }
  static void operator delete(void* block, size_t size, std::align_val_t alignment) noexcept {
    ::operator delete(block, size, alignment);
  }
  // The pool of scene nodes: made at the first node, never destroyed (nodes deleted while the
  // process exits still give their blocks back). Main thread only, like everything of the
  // scene tree.
  static BlockPool& SceneNodePool();

  // Virtual operations of every node.
  void registerLuaMethods(lua_State* state) override;
  // Reads the settings table on top of the stack.
  virtual void setupFromTable(lua_State* state);
  // Looks up the node's own callbacks (functions defined on its object table).
  virtual void finalizeSetup();
  // Advances the transform interpolators.
  virtual void update(float dt);
  // Marks the node dead (subclasses fire on_kill first). Nothing on a dead node.
  virtual void kill();
  // Runs while the node is being deleted, after it was unlinked from its parent: fires
  // on_destroy and destroys the node's children. Never from a destructor.
  virtual void destroyTree();

  const LuaClass* luaOwner() const override { return owner_; }

  // The layer whose function a named callback of this node calls (none for GameClass).
  virtual Layer* callbackLayer() const { return nullptr; }

  const std::string& id() const { return id_; }
  void setId(std::string id) { id_ = std::move(id); }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool dead() const { return dead_; }
  // Taken out of its parent's list and waiting for the end of the parent's walk to be
  // destroyed; walks skip it.
  bool detached() const { return detached_; }
  void markDetached() { detached_ = true; }
  // Enabled, not dead and not detached.
  bool active() const { return enabled_ && !dead_ && !detached_; }

  Interpolator& x() { return x_; }
  Interpolator& y() { return y_; }
  Interpolator& angle() { return angle_; }
  Interpolator& scaleX() { return scale_x_; }
  Interpolator& scaleY() { return scale_y_; }
  float z() const { return z_; }
  void setZ(float z) { z_ = z; }

  GameClass* parent() const { return parent_; }
  void setParent(GameClass* parent);
  GameClass* owner() const { return owner_; }
  void setOwnerNode(GameClass* owner) { owner_ = owner; }

  // The local values.
  NodeTransform localTransform() const {
    return NodeTransform{x_.value(), y_.value(), angle_.value(), scale_x_.value(),
                         scale_y_.value()};
  }
  // World values when the node has a parent, else its local values.
  NodeTransform effectiveTransform() const { return parent_ ? world_ : localTransform(); }
  const NodeTransform& worldTransform() const { return world_; }
  // Recomputes the world values from the parent's effective values (nothing without parent).
  // Only when something changed: the node's local values, or the parent's effective values
  // (seen through the parent's transform stamp), or the parent itself.
  void updateWorldTransform();
  // A number that changes whenever the node's effective values may have changed: a node with
  // a parent counts its world recomputations, one without counts changes of its local values
  // (noticed when asked).
  uint32_t transformStamp();
  // The mouse position in this node's own frame, rounded to whole pixels.
  void mouseToLocal(float& x, float& y) const;

  ScheduledCalls& scheduledCalls() { return scheduled_; }
  // Advances the scheduled calls and fires those that are due.
  void updateScheduledCalls(float dt);

  // Fires callback: the own function fixed_name, then the named function on the node's
  // layer.
  void fireCallback(const char* fixed_name, const ScriptCallback& callback);

  // Script methods (the GameClass group).
  int luaSetup(lua_State* state);
  int luaFinalizeSetup(lua_State* state);
  int luaSetId(lua_State* state);
  int luaId(lua_State* state);
  int luaSetEnabled(lua_State* state);
  int luaEnabled(lua_State* state);
  int luaKill(lua_State* state);
  int luaDead(lua_State* state);
  int luaScheduleCall(lua_State* state);
  int luaRescheduleCall(lua_State* state);
  int luaCancelScheduledCall(lua_State* state);
  int luaCancelAllScheduledCalls(lua_State* state);
  int luaListScheduledCalls(lua_State* state);
  int luaMouseXY(lua_State* state);
  int luaSetX(lua_State* state);
  int luaSetY(lua_State* state);
  int luaSetZ(lua_State* state);
  int luaSetXY(lua_State* state);
  int luaSetXYZ(lua_State* state);
  int luaSetAngle(lua_State* state);
  int luaSetScaleX(lua_State* state);
  int luaSetScaleY(lua_State* state);
  int luaSetScale(lua_State* state);
  int luaX(lua_State* state);
  int luaY(lua_State* state);
  int luaZ(lua_State* state);
  int luaXY(lua_State* state);
  int luaXYZ(lua_State* state);
  int luaAngle(lua_State* state);
  int luaScaleX(lua_State* state);
  int luaScaleY(lua_State* state);
  int luaXAbs(lua_State* state);
  int luaYAbs(lua_State* state);
  int luaXYAbs(lua_State* state);
  int luaXYZAbs(lua_State* state);
  int luaAngleAbs(lua_State* state);
  int luaScaleXAbs(lua_State* state);
  int luaScaleYAbs(lua_State* state);
  int luaIsXInterpolating(lua_State* state);
  int luaIsYInterpolating(lua_State* state);
  int luaIsAngleInterpolating(lua_State* state);
  int luaIsScaleXInterpolating(lua_State* state);
  int luaIsScaleYInterpolating(lua_State* state);

 protected:
  // The common part of kill in subclasses: on_kill (own, and named on the layer), then dead.
  void killWithCallbacks();
  // The own on_destroy, if the node has one.
  void fireOnDestroy();

  std::string id_ = "game_class";
  bool enabled_ = true;
  bool dead_ = false;
  bool killing_ = false;
  ScriptCallback on_kill_;
  ScriptCallback on_destroy_;

 private:
  Interpolator x_{0};
  Interpolator y_{0};
  Interpolator angle_{0};
  Interpolator scale_x_{1};
  Interpolator scale_y_{1};
  float z_ = 0;
  NodeTransform world_;
  // The local values the world values (with a parent) or the stamp (without) were made from.
  NodeTransform stamped_local_;
  uint32_t transform_stamp_ = 0;
  uint32_t parent_stamp_seen_ = 0;
  bool world_current_ = false;  // world_ was made from stamped_local_ and the parent's stamp
  GameClass* parent_ = nullptr;
  GameClass* owner_ = nullptr;
  bool detached_ = false;
  ScheduledCalls scheduled_;
};

// Deletes nodes that were taken out of their parent: each runs destroyTree, then is freed.
// A fatal error inside a callback frees the rest without callbacks.
template <class T>
void DestroyNodes(std::vector<std::unique_ptr<T>> nodes) {
  for (std::unique_ptr<T>& node : nodes) {
    node->destroyTree();
    node.reset();
  }
}

}  // namespace quib
