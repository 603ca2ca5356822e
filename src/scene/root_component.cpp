/*
 * Implements the base component. It reads exclude_from_shape and relative_to from the script
 * table, ties owner and parent together in setOwner, and resolves relative_to in prepare. The
 * update, render and bounds methods are empty defaults that derived components override.
 */
#include "scene/root_component.h"

#include "scene/game_object.h"

namespace quib {

const LuaMethod<RootComponent> RootComponent::kLuaMethods[] = {
    {"object", &RootComponent::luaObject},
    {nullptr, nullptr},
};

RootComponent::RootComponent() { id_ = "component"; }

void RootComponent::registerLuaMethods(lua_State* state) {
  GameClass::registerLuaMethods(state);
  LuaMethodGroup<RootComponent>::Register(state);
}

void RootComponent::setupFromTable(lua_State* state) {
  GameClass::setupFromTable(state);
  if (LuaTableHasBoolean(state, "exclude_from_shape")) {
    exclude_from_shape_ = LuaTableGetBoolean(state, "exclude_from_shape");
  }
  // relative_to is only stored here; the sibling is looked up later, in prepare.
  if (auto relative_to = LuaTableGetString(state, "relative_to")) relative_to_ = *relative_to;
}

void RootComponent::kill() { killWithCallbacks(); }

Layer* RootComponent::callbackLayer() const {
  // Callbacks run in the owner's layer; a component with no owner has no layer.
  return owner_object_ ? owner_object_->layer() : nullptr;
}

void RootComponent::updateComponent(float) {}

void RootComponent::render() {}

void RootComponent::prepare() {
  // If no sibling has that id, the parent stays the owner that setOwner set.
  if (relative_to_.empty() || !owner_object_) return;
  RootComponent* sibling = owner_object_->components().find(relative_to_);
  // A component is never its own parent.
  if (sibling && sibling != this) setParent(sibling);
}

void RootComponent::setOwner(GameObject* owner) {
  owner_object_ = owner;
  setParent(owner);
}

bool RootComponent::getBounds(ComponentBounds&) const { return false; }

int RootComponent::luaObject(lua_State* state) {
  PushLuaObjectOrNil(state, owner_object_);
  return 1;
}

}  // namespace quib
