#include "scene/mask_shape_component.h"

#include <string>

#include "diag/log.h"

namespace quib {

const LuaMethod<MaskShapeComponent> MaskShapeComponent::kLuaMethods[] = {
    {"x0", &MaskShapeComponent::luaX0},
    {"y0", &MaskShapeComponent::luaY0},
    {"x1", &MaskShapeComponent::luaX1},
    {"y1", &MaskShapeComponent::luaY1},
    {nullptr, nullptr},
};

MaskShapeComponent::MaskShapeComponent() {
  id_ = "mask_shape";
  fit_ = false;
}

MaskShapeComponent::~MaskShapeComponent() {
  if (mask_.mask) ReleaseCollisionMask(mask_.mask);
}

void MaskShapeComponent::registerLuaMethods(lua_State* state) {
  ShapeComponent::registerLuaMethods(state);
  LuaMethodGroup<MaskShapeComponent>::Register(state);
}

void MaskShapeComponent::setupFromTable(lua_State* state) {
  ShapeComponent::setupFromTable(state);
  float cx = static_cast<float>(LuaTableGetNumber(state, "cx"));
  float cy = static_cast<float>(LuaTableGetNumber(state, "cy"));
  std::string name = LuaTableGetString(state, "mask").value_or(std::string());
  CollisionMask* loaded = name.empty() ? nullptr : LoadCollisionMask(name, kMaskRed);
  if (!loaded) QUIB_ERROR("Mask not found: %s", name.c_str());
  // A second setup replaces the mask.
  if (mask_.mask) ReleaseCollisionMask(mask_.mask);
  mask_.mask = loaded;
  mask_.pivot_x = cx < 0 ? static_cast<float>(loaded->width / 2) : cx;
  mask_.pivot_y = cy < 0 ? static_cast<float>(loaded->height / 2) : cy;
  x0_ = 0 - mask_.pivot_x;  // 0 rather than -0 for a pivot at the corner
  y0_ = 0 - mask_.pivot_y;
  x1_ = x0_ + static_cast<float>(loaded->width);
  y1_ = y0_ + static_cast<float>(loaded->height);
}

void MaskShapeComponent::prepare() { RootComponent::prepare(); }

bool MaskShapeComponent::pointInside(float x, float y) const {
  if (!mask_.mask) return false;
  NodeTransform t = effectiveTransform();
  return TestCollisionMask(mask_.mask, x, y, t.x, t.y, mask_.pivot_x, mask_.pivot_y, t.angle,
                           t.scale_x, t.scale_y);
}

void MaskShapeComponent::fitToObject() {}

void MaskShapeComponent::drawDebug(const float* color) {
  drawDebugRectangle(x0_, y0_, x1_, y1_, color);
}

const float* MaskShapeComponent::debugColor() const {
  static const float kPaleGreen[3] = {0.7f, 1, 0.7f};
  return kPaleGreen;
}

int MaskShapeComponent::luaX0(lua_State* state) {
  lua_pushnumber(state, x0_);
  return 1;
}
int MaskShapeComponent::luaY0(lua_State* state) {
  lua_pushnumber(state, y0_);
  return 1;
}
int MaskShapeComponent::luaX1(lua_State* state) {
  lua_pushnumber(state, x1_);
  return 1;
}
int MaskShapeComponent::luaY1(lua_State* state) {
  lua_pushnumber(state, y1_);
  return 1;
}

}  // namespace quib
