// ShapeComponent: a game object's hit area. The layer asks the object's hit shape (the last
// shape attached) whether the mouse is inside and whether it lets the mouse through to the
// objects below. Box and circle shapes can size themselves to the object's visible
// components. In developer mode, holding F5 shows the shapes' outlines.
#pragma once

#include "scene/root_component.h"

namespace quib {

class ShapeComponent : public RootComponent {
 public:
  static constexpr char kLuaClassName[] = "ShapeComponent";
  static const LuaMethod<ShapeComponent> kLuaMethods[];

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  // Also makes this shape the owner's hit shape.
  void setOwner(GameObject* owner) override;
  // Box and circle fit themselves here.
  void prepare() override;
  void render() override;

  // x, y in design pixels.
  virtual bool pointInside(float x, float y) const = 0;
  // Sizes the shape to the object's visual bounds, when fit is set.
  virtual void fitToObject() = 0;
  bool isPassThrough() const { return pass_through_; }
  void setPassThrough(bool pass_through) { pass_through_ = pass_through; }
  bool fit() const { return fit_; }

  int luaPointInside(lua_State* state);
  int luaIsPassThrough(lua_State* state);
  int luaSetPassThrough(lua_State* state);

 protected:
  // The owner's visual bounds when the shape fits itself (fit set, owner found, bounds
  // found).
  bool boundsToFit(ComponentBounds& bounds) const;
  // The outline in the debug colour (drawn only in developer mode while F5 is down).
  virtual void drawDebug(const float* color) = 0;
  // The outline's colour while the mouse is not hitting the shape.
  virtual const float* debugColor() const;
  // A translucent rectangle over (x0, y0) to (x1, y1) of the shape's own frame; nothing for
  // an empty rectangle.
  void drawDebugRectangle(float x0, float y0, float x1, float y1, const float* color) const;

  bool fit_ = true;

 private:
  bool pass_through_ = false;
};

}  // namespace quib
