/*
 * Holds the rectangle that box and mask shapes share and exposes its four corners to Lua as
 * getters. setBox replaces all four corners at once, and the debug outline draws those same
 * corners.
 */
#include "scene/boxed_shape_component.h"

namespace quib {

// The null pair at the end marks the end of the method list for the registration step.
const LuaMethod<BoxedShapeComponent> BoxedShapeComponent::kLuaMethods[] = {
    {"x0", &BoxedShapeComponent::luaX0},
    {"y0", &BoxedShapeComponent::luaY0},
    {"x1", &BoxedShapeComponent::luaX1},
    {"y1", &BoxedShapeComponent::luaY1},
    {nullptr, nullptr},
};

BoxedShapeComponent::BoxedShapeComponent(float x0, float y0, float x1, float y1)
    : x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}

// ShapeComponent's methods are registered before this class's x0/y0/x1/y1 getters.
void BoxedShapeComponent::registerLuaMethods(lua_State* state) {
  ShapeComponent::registerLuaMethods(state);
  LuaMethodGroup<BoxedShapeComponent>::Register(state);
}

void BoxedShapeComponent::setBox(float x0, float y0, float x1, float y1) {
  x0_ = x0;
  y0_ = y0;
  x1_ = x1;
  y1_ = y1;
}

void BoxedShapeComponent::drawDebug(const float* color) {
  drawDebugRectangle(x0_, y0_, x1_, y1_, color);
}

// Each getter pushes one number and returns 1, the number of Lua results.
int BoxedShapeComponent::luaX0(lua_State* state) {
  lua_pushnumber(state, x0_);
  return 1;
}
int BoxedShapeComponent::luaY0(lua_State* state) {
  lua_pushnumber(state, y0_);
  return 1;
}
int BoxedShapeComponent::luaX1(lua_State* state) {
  lua_pushnumber(state, x1_);
  return 1;
}
int BoxedShapeComponent::luaY1(lua_State* state) {
  lua_pushnumber(state, y1_);
  return 1;
}

}  // namespace quib
