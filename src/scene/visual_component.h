// VisualComponent: the base of every component that draws. It adds a size and a pivot
// (centre), alpha (own or the object's mouse highlight), a colour tint, blending, an alpha
// test, and the frame every visual render runs: world transform, state set-up, the class's
// drawing, state restore.
#pragma once

#include "render/render_types.h"
#include "scene/root_component.h"

namespace quib {

class VisualComponent : public RootComponent {
 public:
  static constexpr char kLuaClassName[] = "VisualComponent";
  static const LuaMethod<VisualComponent> kLuaMethods[];

  VisualComponent();

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  void update(float dt) override;
  void render() override;
  bool getBounds(ComponentBounds& bounds) const override;

  // The alpha drawing uses: layer alpha x object alpha x (highlight or own alpha).
  float drawAlpha() const;
  // Sets the colour from a hex string (the alpha digits are ignored).
  void setColor(const char* text);
  const float* color() const { return color_; }

  float width() const { return width_; }
  float height() const { return height_; }
  float centerX() const { return center_x_; }
  float centerY() const { return center_y_; }
  void setSize(float width, float height) {
    width_ = width;
    height_ = height;
  }
  void setCenter(float x, float y) {
    center_x_ = x;
    center_y_ = y;
  }
  Interpolator& alpha() { return alpha_; }
  BlendMode blending() const { return blending_; }
  int alphaTestFunction() const { return alpha_test_function_; }

  int luaSetAlpha(lua_State* state);
  int luaAlpha(lua_State* state);
  int luaAlphaAbs(lua_State* state);
  int luaSetMouseHighlight(lua_State* state);
  int luaMouseHighlight(lua_State* state);
  int luaSize(lua_State* state);
  int luaCenterPosition(lua_State* state);
  int luaSetColor(lua_State* state);
  int luaColor(lua_State* state);
  int luaIsAlphaInterpolating(lua_State* state);
  int luaSetAlphaTestValue(lua_State* state);
  int luaAlphaTestValue(lua_State* state);
  int luaWidth(lua_State* state);
  int luaHeight(lua_State* state);
  int luaCenterX(lua_State* state);
  int luaCenterY(lua_State* state);

 protected:
  // The class's drawing inside the render frame, with the effective transform.
  virtual void draw(const NodeTransform& transform, float alpha);
  // The state set-up and restore around the drawing.
  void beginRenderState();
  void endRenderState();

 private:
  float width_ = 0;
  float height_ = 0;
  float center_x_ = 0;
  float center_y_ = 0;
  Interpolator alpha_{1};
  bool mouse_highlight_ = false;
  float color_[3] = {1, 1, 1};
  BlendMode blending_ = BlendMode::kAlpha;
  int blending_src_ = 0;
  int blending_dst_ = 0;
  bool custom_blending_ = false;
  int alpha_test_function_ = kCompareAlways;
  Interpolator alpha_test_value_{0};
};

}  // namespace quib
