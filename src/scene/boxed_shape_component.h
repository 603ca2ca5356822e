// BoxedShapeComponent: the part box and mask shapes share, a rectangle (x0, y0)-(x1, y1) in
// the shape's own frame that scripts can read and that the F5 outline shows. The box tests
// points against the rectangle; the mask's rectangle is the extent of its mask.
#pragma once

#include "scene/shape_component.h"

namespace quib {

class BoxedShapeComponent : public ShapeComponent {
 public:
  static constexpr char kLuaClassName[] = "BoxedShapeComponent";
  static const LuaMethod<BoxedShapeComponent> kLuaMethods[];

  void registerLuaMethods(lua_State* state) override;

  void setBox(float x0, float y0, float x1, float y1);
  float x0() const { return x0_; }
  float y0() const { return y0_; }
  float x1() const { return x1_; }
  float y1() const { return y1_; }

  int luaX0(lua_State* state);
  int luaY0(lua_State* state);
  int luaX1(lua_State* state);
  int luaY1(lua_State* state);

 protected:
  BoxedShapeComponent(float x0, float y0, float x1, float y1);
  void drawDebug(const float* color) override;

  float x0_;
  float y0_;
  float x1_;
  float y1_;
};

}  // namespace quib
