/*
 * Gives a game object a rectangular hit area in its own local coordinates. setupFromTable sets the
 * box from "w" and "h" or from four corners, each relative to the centre cx, cy, and turns fit_
 * off. pointInside maps a world point back into local space by undoing translation, rotation and
 * scale, then tests it against the half-open box. fitToObject and the script methods set or read
 * the corners.
 */
#include "scene/box_shape_component.h"

#include <cmath>
#include <limits>

#include "render/render.h"
#include "scene/game_object.h"

namespace quib {

const LuaMethod<BoxShapeComponent> BoxShapeComponent::kLuaMethods[] = {
    {"set_x0", &BoxShapeComponent::luaSetX0},
    {"set_y0", &BoxShapeComponent::luaSetY0},
    {"set_x1", &BoxShapeComponent::luaSetX1},
    {"set_y1", &BoxShapeComponent::luaSetY1},
    {"box", &BoxShapeComponent::luaBox},
    {"set_box", &BoxShapeComponent::luaSetBox},
    {nullptr, nullptr},
};

// An empty box until it is sized.
BoxShapeComponent::BoxShapeComponent()
    : BoxedShapeComponent(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::lowest()) {
  // With x0 at the float maximum and x1 at the lowest float, every test in pointInside fails until
  // the box is set.
  id_ = "box_shape";
}

void BoxShapeComponent::registerLuaMethods(lua_State* state) {
  BoxedShapeComponent::registerLuaMethods(state);
  LuaMethodGroup<BoxShapeComponent>::Register(state);
}

void BoxShapeComponent::setupFromTable(lua_State* state) {
  // Setup goes to ShapeComponent directly, not through BoxedShapeComponent.
  ShapeComponent::setupFromTable(state);
  float cx = static_cast<float>(LuaTableGetNumber(state, "cx"));
  float cy = static_cast<float>(LuaTableGetNumber(state, "cy"));
  // Both sizes are needed; cx 10 with w 20 gives x0 -10 and x1 10.
  if (LuaTableHasNumber(state, "w") && LuaTableHasNumber(state, "h")) {
    fit_ = false;
    x0_ = -cx;
    y0_ = -cy;
    x1_ = x0_ + static_cast<float>(LuaTableGetNumber(state, "w"));
    y1_ = y0_ + static_cast<float>(LuaTableGetNumber(state, "h"));
  }
  // The corner keys are read after the sizes, so when all four are present they win.
  if (LuaTableHasNumber(state, "x0") && LuaTableHasNumber(state, "y0") &&
      LuaTableHasNumber(state, "x1") && LuaTableHasNumber(state, "y1")) {
    fit_ = false;
    x0_ = static_cast<float>(LuaTableGetNumber(state, "x0")) - cx;
    y0_ = static_cast<float>(LuaTableGetNumber(state, "y0")) - cy;
    x1_ = static_cast<float>(LuaTableGetNumber(state, "x1")) - cx;
    y1_ = static_cast<float>(LuaTableGetNumber(state, "y1")) - cy;
  }
}

bool BoxShapeComponent::pointInside(float x, float y) const {
  NodeTransform t = effectiveTransform();
  // A box scaled to nothing covers nothing.
  if (t.scale_x == 0 || t.scale_y == 0) return false;
  float dx = x - t.x;
  float dy = y - t.y;
  float a = t.angle * kDegreesToRadians;
  float c = std::cos(a);
  float s = std::sin(a);
  // Rotates the offset back by the angle, then divides out the scale to reach box coordinates.
  float lx = (dx * c + dy * s) / t.scale_x;
  float ly = (-dx * s + dy * c) / t.scale_y;
  // Left and top edges are inside, right and bottom edges outside.
  return x0_ <= lx && lx < x1_ && y0_ <= ly && ly < y1_;
}

void BoxShapeComponent::fitToObject() {
  ComponentBounds bounds;
  // The box changes only when boundsToFit reports bounds.
  if (boundsToFit(bounds)) setBox(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

int BoxShapeComponent::luaSetX0(lua_State* state) {
  // Each setter changes one corner without checking order; x0 at or beyond x1 leaves the box
  // empty.
  x0_ = LuaArgNumber(2, state);
  return 0;
}
int BoxShapeComponent::luaSetY0(lua_State* state) {
  y0_ = LuaArgNumber(2, state);
  return 0;
}
int BoxShapeComponent::luaSetX1(lua_State* state) {
  x1_ = LuaArgNumber(2, state);
  return 0;
}
int BoxShapeComponent::luaSetY1(lua_State* state) {
  y1_ = LuaArgNumber(2, state);
  return 0;
}
int BoxShapeComponent::luaBox(lua_State* state) {
  // Returned in the order x0, y0, x1, y1, the order that set_box takes.
  lua_pushnumber(state, x0_);
  lua_pushnumber(state, y0_);
  lua_pushnumber(state, x1_);
  lua_pushnumber(state, y1_);
  return 4;
}
int BoxShapeComponent::luaSetBox(lua_State* state) {
  float x0 = LuaArgNumber(2, state);
  float y0 = LuaArgNumber(3, state);
  float x1 = LuaArgNumber(4, state);
  float y1 = LuaArgNumber(5, state);
  setBox(x0, y0, x1, y1);
  return 0;
}

}  // namespace quib
