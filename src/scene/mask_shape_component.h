// MaskShapeComponent: a hit area made of the set pixels of a collision mask, placed by its
// pivot at the component's position and rotated and scaled with it.
#pragma once

#include "scene/collision_mask.h"
#include "scene/shape_component.h"

namespace quib {

class MaskShapeComponent : public ShapeComponent {
 public:
  static constexpr char kLuaClassName[] = "MaskShapeComponent";
  static const LuaMethod<MaskShapeComponent> kLuaMethods[];

  MaskShapeComponent();
  ~MaskShapeComponent() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  // relative_to, as any component (a mask never fits itself).
  void prepare() override;
  bool pointInside(float x, float y) const override;
  void fitToObject() override;

  const CollisionMaskHandle& mask() const { return mask_; }
  float x0() const { return x0_; }
  float y0() const { return y0_; }
  float x1() const { return x1_; }
  float y1() const { return y1_; }

  int luaX0(lua_State* state);
  int luaY0(lua_State* state);
  int luaX1(lua_State* state);
  int luaY1(lua_State* state);

 protected:
  void drawDebug(const float* color) override;
  const float* debugColor() const override;

 private:
  // No mask until set up: then nothing is inside.
  CollisionMaskHandle mask_;
  float x0_ = 0;
  float y0_ = 0;
  float x1_ = 0;
  float y1_ = 0;
};

}  // namespace quib
