// BoxShapeComponent: a rectangular hit area in the component's own frame (rotated and
// scaled with it). Left and top edges are inside, right and bottom edges outside.
#pragma once

#include "scene/shape_component.h"

namespace quib {

class BoxShapeComponent : public ShapeComponent {
 public:
  static constexpr char kLuaClassName[] = "BoxShapeComponent";
  static const LuaMethod<BoxShapeComponent> kLuaMethods[];

  BoxShapeComponent();

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  bool pointInside(float x, float y) const override;
  void fitToObject() override;

  void setBox(float x0, float y0, float x1, float y1);
  float x0() const { return x0_; }
  float y0() const { return y0_; }
  float x1() const { return x1_; }
  float y1() const { return y1_; }

  int luaX0(lua_State* state);
  int luaY0(lua_State* state);
  int luaX1(lua_State* state);
  int luaY1(lua_State* state);
  int luaSetX0(lua_State* state);
  int luaSetY0(lua_State* state);
  int luaSetX1(lua_State* state);
  int luaSetY1(lua_State* state);
  int luaBox(lua_State* state);
  int luaSetBox(lua_State* state);

 protected:
  void drawDebug(const float* color) override;

 private:
  // An empty box until it is sized.
  float x0_;
  float y0_;
  float x1_;
  float y1_;
};

}  // namespace quib
