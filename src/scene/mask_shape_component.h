// MaskShapeComponent: a hit area made of the set pixels of a collision mask, placed by its
// pivot at the component's position and rotated and scaled with it.
#pragma once

#include "scene/collision_mask.h"
#include "scene/boxed_shape_component.h"

namespace quib {

class MaskShapeComponent : public BoxedShapeComponent {
 public:
  static constexpr char kLuaClassName[] = "MaskShapeComponent";

  MaskShapeComponent();
  ~MaskShapeComponent() override;

  void setupFromTable(lua_State* state) override;
  // relative_to, as any component (a mask never fits itself).
  void prepare() override;
  bool pointInside(float x, float y) const override;
  void fitToObject() override;

  const CollisionMaskHandle& mask() const { return mask_; }

 protected:
  const float* debugColor() const override;

 private:
  // No mask until set up: then nothing is inside.
  CollisionMaskHandle mask_;
};

}  // namespace quib
