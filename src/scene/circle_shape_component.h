// CircleShapeComponent: a round hit area centred on the component's position, scaled per
// axis with it (not rotated).
#pragma once

#include "scene/shape_component.h"

namespace quib {

struct Texture;

class CircleShapeComponent : public ShapeComponent {
 public:
  static constexpr char kLuaClassName[] = "CircleShapeComponent";
  static const LuaMethod<CircleShapeComponent> kLuaMethods[];

  CircleShapeComponent();
  ~CircleShapeComponent() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  bool pointInside(float x, float y) const override;
  void fitToObject() override;

  float radius() const { return radius_; }
  void setRadius(float radius) { radius_ = radius; }

  int luaSetRadius(lua_State* state);
  int luaRadius(lua_State* state);

 protected:
  void drawDebug(const float* color) override;

 private:
  float radius_ = -1;
  // The outline picture (a circle of radius 128 around the sprite's hotspot), loaded in
  // developer mode when the game has it.
  Texture* debug_texture_ = nullptr;
};

}  // namespace quib
