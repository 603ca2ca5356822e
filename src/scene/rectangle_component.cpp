/*
 * Sets up a rectangle from its script table and draws it as an untextured quad filled with the
 * component's colour. Setup reads the visual keys first, then the centre, then the optional size,
 * and finally the fit keys.
 */
#include "scene/rectangle_component.h"

#include "render/render.h"

namespace quib {

const LuaMethod<RectangleComponent> RectangleComponent::kLuaMethods[] = {
    {"set_size", &RectangleComponent::luaSetSize},
    {nullptr, nullptr},
};

RectangleComponent::RectangleComponent() { id_ = "rectangle"; }

void RectangleComponent::registerLuaMethods(lua_State* state) {
  VisualComponent::registerLuaMethods(state);
  LuaMethodGroup<RectangleComponent>::Register(state);
}

void RectangleComponent::setupFromTable(lua_State* state) {
  VisualComponent::setupFromTable(state);
  float cx = centerX();
  float cy = centerY();
  // cx and cy each default to the centre already set, so a table that gives only cx keeps the
  // current cy.
  if (LuaTableHasNumber(state, "cx")) cx = static_cast<float>(LuaTableGetNumber(state, "cx"));
  if (LuaTableHasNumber(state, "cy")) cy = static_cast<float>(LuaTableGetNumber(state, "cy"));
  setCenter(cx, cy);
  // The size changes only when both w and h are numbers; a table with just one of them leaves the
  // size as it was.
  if (LuaTableHasNumber(state, "w") && LuaTableHasNumber(state, "h")) {
    setSize(static_cast<float>(LuaTableGetNumber(state, "w")),
            static_cast<float>(LuaTableGetNumber(state, "h")));
  }
  readFitKeys(state);
}

void RectangleComponent::draw(const NodeTransform& t, float alpha) {
  // No texture and zero UVs, so the quad is filled with color(). The centre goes into the same
  // offset arguments that drawDebugRectangle fills with -x0, -y0.
  DrawImage(t.x, t.y, 0, width(), height(), 0, 0, 0, 0, nullptr, t.angle, alpha, t.scale_x,
            t.scale_y, color(), centerX(), centerY(), 0, 0, 0, 0);
}

}  // namespace quib
