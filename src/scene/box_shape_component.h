// BoxShapeComponent: a rectangular hit area in the component's own frame (rotated and
// scaled with it). Left and top edges are inside, right and bottom edges outside.
#pragma once

#include "scene/boxed_shape_component.h"

namespace quib {

class BoxShapeComponent : public BoxedShapeComponent {
 public:
  static constexpr char kLuaClassName[] = "BoxShapeComponent";
  static const LuaMethod<BoxShapeComponent> kLuaMethods[];

  BoxShapeComponent();

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  bool pointInside(float x, float y) const override;
  void fitToObject() override;

  int luaSetX0(lua_State* state);
  int luaSetY0(lua_State* state);
  int luaSetX1(lua_State* state);
  int luaSetY1(lua_State* state);
  int luaBox(lua_State* state);
  int luaSetBox(lua_State* state);
};

}  // namespace quib
