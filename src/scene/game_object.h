// GameObject: a layer's node that holds components, receives the mouse through its hit
// shape, and has its own alpha, highlight, kill timer and script callbacks.
#pragma once

#include <array>

#include "scene/child_list.h"
#include "scene/game_class.h"
#include "scene/root_component.h"

namespace quib {

class Layer;
class ShapeComponent;

// The mouse callbacks of a game object, in their fixed order.
enum MouseCallback : int {
  kOnMouseOver = 0,
  kOnMouseIn,
  kOnMouseOut,
  kOnLeftClick,
  kOnRightClick,
  kOnLeftDown,
  kOnRightDown,
  kMouseCallbackCount
};
extern const char* const kMouseCallbackNames[kMouseCallbackCount];

class GameObject : public GameClass {
 public:
  static constexpr char kLuaClassName[] = "GameObject";
  static const LuaMethod<GameObject> kLuaMethods[];

  GameObject();
  ~GameObject() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  void finalizeSetup() override;
  void update(float dt) override;
  void kill() override;
  void destroyTree() override;
  Layer* callbackLayer() const override { return layer_; }

  Layer* layer() const { return layer_; }
  void setLayer(Layer* layer) { layer_ = layer; }

  // The object update of the layer pass.
  void updateObject(float dt);
  void renderObject();
  // The mouse is over the hit shape in this routing: in, down, click (unless clicks are
  // ignored) and over callbacks.
  void mouseHit();
  // The mouse is not over the hit shape (or is hidden from it): out, if it was over.
  void mouseMissed();

  void attachComponent(std::unique_ptr<RootComponent> component);
  const ChildList<RootComponent>& components() const { return components_; }
  ShapeComponent* hitShape() const { return hit_shape_; }
  // A new hit shape tells the object's layer, which routes the mouse only while one may exist.
  void setHitShape(ShapeComponent* shape);
  bool mouseOver() const { return mouse_over_; }
  float highlight() const { return highlight_; }
  Interpolator& alpha() { return alpha_; }
  // Layer alpha x own alpha.
  float alphaAbs() const;
  // The union of the bounds of the enabled components not excluded from the shape, in the
  // object's frame; false when none contributed.
  bool visualBounds(ComponentBounds& bounds) const;
  // prepare of every component, in list order.
  void prepareComponents();

  // Script methods (the GameObject group).
  int luaAttachComponent(lua_State* state);
  int luaComponent(lua_State* state);
  int luaComponents(lua_State* state);
  int luaLayer(lua_State* state);
  int luaPrepareComponents(lua_State* state);
  int luaSetKillTimer(lua_State* state);
  int luaSetAlpha(lua_State* state);
  int luaAlpha(lua_State* state);
  int luaAlphaAbs(lua_State* state);
  int luaIsAlphaInterpolating(lua_State* state);

 private:
  void settleComponents();
  void releaseComponents(std::vector<std::unique_ptr<RootComponent>> gone);

  ChildList<RootComponent> components_;
  ShapeComponent* hit_shape_ = nullptr;
  Layer* layer_ = nullptr;
  float highlight_ = 0;
  bool mouse_over_ = false;
  bool kill_timer_armed_ = false;
  float kill_timer_ = 0;
  bool on_update_own_ = false;
  bool on_render_own_ = false;
  Interpolator alpha_{1};
  bool follow_mouse_ = false;
  std::array<ScriptCallback, kMouseCallbackCount> mouse_callbacks_;
};

}  // namespace quib
