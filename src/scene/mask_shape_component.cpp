/*
 * Builds a hit shape from a collision mask. Setup loads the mask named in the table, sets a pivot
 * and a box around the mask, and pointInside runs the mask test with the component's effective
 * position, angle and scale.
 */
#include "scene/mask_shape_component.h"

#include <string>

#include "diag/log.h"

namespace quib {

MaskShapeComponent::MaskShapeComponent() : BoxedShapeComponent(0, 0, 0, 0) {
  id_ = "mask_shape";
  // The box comes from the mask, not from the object.
  fit_ = false;
}

MaskShapeComponent::~MaskShapeComponent() {
  if (mask_.mask) ReleaseCollisionMask(mask_.mask);
}

void MaskShapeComponent::setupFromTable(lua_State* state) {
  ShapeComponent::setupFromTable(state);
  float cx = static_cast<float>(LuaTableGetNumber(state, "cx"));
  float cy = static_cast<float>(LuaTableGetNumber(state, "cy"));
  std::string name = LuaTableGetString(state, "mask").value_or(std::string());
  // An empty name loads nothing and logs an error.
  CollisionMask* loaded = name.empty() ? nullptr : LoadCollisionMask(name, kMaskRed);
  if (!loaded) QUIB_ERROR("Mask not found: %s", name.c_str());
  // A second setup replaces the mask.
  if (mask_.mask) ReleaseCollisionMask(mask_.mask);
  mask_.mask = loaded;
  // A negative cx or cy puts the pivot at the centre, for example pivot_x 32 for a 64-wide mask.
  mask_.pivot_x = cx < 0 ? static_cast<float>(loaded->width / 2) : cx;
  mask_.pivot_y = cy < 0 ? static_cast<float>(loaded->height / 2) : cy;
  // 0 rather than -0 for a pivot at the corner.
  float x0 = 0 - mask_.pivot_x;
  float y0 = 0 - mask_.pivot_y;
  // The pivot lies at the origin: pivot 32 on a 64-wide mask gives x from -32 to 32.
  setBox(x0, y0, x0 + static_cast<float>(loaded->width), y0 + static_cast<float>(loaded->height));
}

void MaskShapeComponent::prepare() { RootComponent::prepare(); }

bool MaskShapeComponent::pointInside(float x, float y) const {
  if (!mask_.mask) return false;
  NodeTransform t = effectiveTransform();
  return TestCollisionMask(mask_.mask, x, y, t.x, t.y, mask_.pivot_x, mask_.pivot_y, t.angle,
                           t.scale_x, t.scale_y);
}

// Empty, so the box set in setup is never replaced by a fit to the object.
void MaskShapeComponent::fitToObject() {}

const float* MaskShapeComponent::debugColor() const {
  static const float kPaleGreen[3] = {0.7f, 1, 0.7f};
  return kPaleGreen;
}

}  // namespace quib
