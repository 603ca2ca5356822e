// RectangleComponent: an untextured rectangle in the component's colour, sized by the script
// or fitted around another component of its object.
#pragma once

#include "scene/fitted_component.h"

namespace quib {

class RectangleComponent : public FittedComponent {
 public:
  static constexpr char kLuaClassName[] = "RectangleComponent";
  static const LuaMethod<RectangleComponent> kLuaMethods[];

  RectangleComponent();

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;


 protected:
  void draw(const NodeTransform& transform, float alpha) override;
  const char* fitErrorPrefix() const override { return "rectangle"; }
};

}  // namespace quib
