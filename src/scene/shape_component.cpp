/*
 * Implements what all hit shapes share: reading pass_through, becoming the owner's hit shape,
 * fitting in prepare, and the developer-mode debug outline. Each concrete shape supplies
 * pointInside, fitToObject and drawDebug, and drawDebugRectangle is a helper for rectangular
 * outlines.
 */
#include "scene/shape_component.h"

#include "base/engine_config.h"
#include "render/render.h"
#include "scene/game_object.h"
#include "scene/scene_mouse.h"

namespace quib {

const LuaMethod<ShapeComponent> ShapeComponent::kLuaMethods[] = {
    {"point_inside", &ShapeComponent::luaPointInside},
    {"is_pass_through", &ShapeComponent::luaIsPassThrough},
    {"set_pass_through", &ShapeComponent::luaSetPassThrough},
    {nullptr, nullptr},
};

void ShapeComponent::registerLuaMethods(lua_State* state) {
  RootComponent::registerLuaMethods(state);
  LuaMethodGroup<ShapeComponent>::Register(state);
}

void ShapeComponent::setupFromTable(lua_State* state) {
  RootComponent::setupFromTable(state);
  if (LuaTableHasBoolean(state, "pass_through")) {
    pass_through_ = LuaTableGetBoolean(state, "pass_through");
  }
}

void ShapeComponent::setOwner(GameObject* owner) {
  RootComponent::setOwner(owner);
  // Each shape attached replaces the one before, so the last shape attached is the hit shape.
  if (owner) owner->setHitShape(this);
}

void ShapeComponent::prepare() { fitToObject(); }

bool ShapeComponent::boundsToFit(ComponentBounds& bounds) const {
  const GameObject* owner = ownerObject();
  // fit_ starts out true, so a shape fits itself unless it is turned off.
  return fit_ && owner && owner->visualBounds(bounds);
}

void ShapeComponent::render() {
  // The world transform is updated on every render, before the debug check can return.
  updateWorldTransform();
  if (!g_config.dev_mode || !TheSceneMouse().shape_debug_key) return;
  SceneMouse mouse = TheSceneMouse();
  const GameObject* owner = ownerObject();
  static const float kRed[3] = {1, 0, 0};
  // The outline is red only when the owner reports the mouse over it and the cursor is inside this
  // shape. Otherwise it takes debugColor(), which is white unless a shape overrides it.
  bool hovered = owner && owner->mouseOver() && pointInside(mouse.x, mouse.y);
  drawDebug(hovered ? kRed : debugColor());
}

const float* ShapeComponent::debugColor() const {
  static const float kWhite[3] = {1, 1, 1};
  return kWhite;
}

void ShapeComponent::drawDebugRectangle(float x0, float y0, float x1, float y1,
                                        const float* color) const {
  // An empty or inverted rectangle (x1 <= x0 or y1 <= y0), or one with a NaN coordinate, draws
  // nothing.
  if (!(x1 > x0) || !(y1 > y0)) return;
  NodeTransform t = effectiveTransform();
  // Width x1 - x0 and offset -x0, -y0 place the quad over (x0, y0) in the shape's frame. For
  // example, x0 = -10 and x1 = 30 give a quad 40 wide that starts 10 left of the origin. Alpha 0.3
  // keeps it translucent.
  DrawImage(t.x, t.y, 0, x1 - x0, y1 - y0, 0, 0, 0, 0, nullptr, t.angle, 0.3f, t.scale_x,
            t.scale_y, color, -x0, -y0, 0, 0, 0, 0);
}

int ShapeComponent::luaPointInside(lua_State* state) {
  float x = LuaArgNumber(2, state);
  float y = LuaArgNumber(3, state);
  lua_pushboolean(state, pointInside(x, y));
  return 1;
}

int ShapeComponent::luaIsPassThrough(lua_State* state) {
  lua_pushboolean(state, pass_through_);
  return 1;
}

int ShapeComponent::luaSetPassThrough(lua_State* state) {
  pass_through_ = LuaArgBoolean(state);
  return 0;
}

}  // namespace quib
