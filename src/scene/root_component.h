// RootComponent: the base of every component, the leaves of the scene tree. A component
// belongs to a game object, may be placed relative to a sibling (relative_to), and is
// updated and drawn by its object.
#pragma once

#include <string>

#include "scene/game_class.h"

namespace quib {

class GameObject;

// A rectangle in an object's frame.
struct ComponentBounds {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

class RootComponent : public GameClass {
 public:
  static constexpr char kLuaClassName[] = "RootComponent";
  static const LuaMethod<RootComponent> kLuaMethods[];

  RootComponent();

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  void kill() override;
  Layer* callbackLayer() const override;

  // Per-frame work of the component (after the channels).
  virtual void updateComponent(float dt);
  virtual void render();
  // Resolves relative_to: the first sibling with that id becomes the parent.
  virtual void prepare();
  // Attaching to a game object: owner and parent become the object.
  virtual void setOwner(GameObject* owner);
  // The component's rectangle in the owner's frame; false when it has none.
  virtual bool getBounds(ComponentBounds& bounds) const;

  GameObject* ownerObject() const { return owner_object_; }
  bool excludedFromShape() const { return exclude_from_shape_; }

  int luaObject(lua_State* state);

 private:
  GameObject* owner_object_ = nullptr;
  bool exclude_from_shape_ = false;
  std::string relative_to_;
};

}  // namespace quib
