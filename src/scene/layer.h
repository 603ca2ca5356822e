// Layer: a scene's list of game objects, with its own alpha, input and update locks, script
// callbacks (on_update, on_render) and an optional snapshot of itself (prerendered).
#pragma once

#include "scene/child_list.h"
#include "scene/game_class.h"
#include "scene/game_object.h"
#include "scene/prerendered_image.h"

namespace quib {

class Scene;

class Layer : public GameClass {
 public:
  static constexpr char kLuaClassName[] = "Layer";
  static const LuaMethod<Layer> kLuaMethods[];

  Layer();
  ~Layer() override;

  void registerLuaMethods(lua_State* state) override;
  void setupFromTable(lua_State* state) override;
  void finalizeSetup() override;
  void update(float dt) override;
  void kill() override;
  void destroyTree() override;

  Scene* scene() const { return scene_; }
  void setScene(Scene* scene) { scene_ = scene; }

  // The layer update of the scene pass: mouse routing, scheduled calls, on_update, the
  // objects, then the dead objects are deleted. input_available is shared by the layers of
  // one scene pass.
  void updateLayer(float dt, bool& input_available);
  // The layer render of the scene pass.
  void renderLayer();

  void attachObject(std::unique_ptr<GameObject> object);
  const ChildList<GameObject>& objects() const { return objects_; }
  void removeAllObjects();

  Interpolator& alpha() { return alpha_; }
  bool inputLocked() const { return input_locked_; }
  bool updateLocked() const { return update_locked_; }
  void lockInput(bool locked) { input_locked_ = locked; }
  void lockUpdate(bool locked) { update_locked_ = locked; }

  // An object of the layer got a hit shape: the mouse is routed through the objects again.
  void noteHitShape() { may_have_hit_shapes_ = true; }

  bool switchToPrerendered();
  void switchToRegular();

  // Script methods (the Layer group).
  int luaAttachObject(lua_State* state);
  int luaObject(lua_State* state);
  int luaObjects(lua_State* state);
  int luaSort(lua_State* state);
  int luaRemoveAllObjects(lua_State* state);
  int luaRemoveEverything(lua_State* state);
  int luaSwitchToPrerendered(lua_State* state);
  int luaSwitchToRegular(lua_State* state);
  int luaSetPrerenderedAlpha(lua_State* state);
  int luaLockInput(lua_State* state);
  int luaIsInputLocked(lua_State* state);
  int luaLockUpdate(lua_State* state);
  int luaIsUpdateLocked(lua_State* state);
  int luaSetAlpha(lua_State* state);
  int luaAlpha(lua_State* state);
  int luaIsAlphaInterpolating(lua_State* state);

 private:
  void routeMouse(bool& input_available);
  void renderObjects();
  void settleObjects();
  void releaseObjects(std::vector<std::unique_ptr<GameObject>> gone);

  ChildList<GameObject> objects_;
  Scene* scene_ = nullptr;
  PrerenderedImage prerendered_;
  Interpolator alpha_{1};
  // False only after a walk of the objects found none with a hit shape (and none got one since):
  // routing the mouse then skips the walk.
  bool may_have_hit_shapes_ = true;
  bool input_locked_ = false;
  bool update_locked_ = false;
  bool on_update_own_ = false;
  bool on_render_own_ = false;
};

}  // namespace quib
