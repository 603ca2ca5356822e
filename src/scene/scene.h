// Scene: the top of a scene tree, owned by the script (never attached). It holds layers,
// updates them from the top (routing the mouse to their objects) and draws them in list
// order, or shows a snapshot of itself (prerendered).
#pragma once

#include "scene/child_list.h"
#include "scene/game_class.h"
#include "scene/layer.h"
#include "scene/prerendered_image.h"

namespace quib {

class GameObject;

class Scene : public GameClass {
 public:
  static constexpr char kLuaClassName[] = "Scene";
  static const LuaMethod<Scene> kLuaMethods[];

  Scene();
  ~Scene() override;

  void registerLuaMethods(lua_State* state) override;

  // The update pass (refused while this scene is already updating).
  void updateScene(float dt);
  // The render pass (refused while this scene is already rendering).
  void renderScene();

  void attachLayer(std::unique_ptr<Layer> layer);
  const ChildList<Layer>& layers() const { return layers_; }
  // For a walk held by a layer that runs callbacks on its own (its capture).
  ChildList<Layer>& layerList() { return layers_; }
  // Ends the postponed work of the layer list once no walk is open.
  void settleLayers();
  void removeAllLayers();
  void sortLayers();

  GameObject* objectUnderCursor() const { return object_under_cursor_; }
  void setObjectUnderCursor(GameObject* object) { object_under_cursor_ = object; }
  // A game object or layer of this scene is going: links to it are dropped.
  void forgetObject(const GameObject* object);
  void forgetLayer(const Layer* layer);

  Layer* soloLayer() const { return solo_layer_; }
  // Only a layer of this scene can be the solo layer; false (nothing changes) otherwise.
  bool setSoloLayer(Layer* layer);
  bool ignoreNextClick() const { return ignore_next_click_; }

  bool switchToPrerendered();
  void switchToRegular();
  bool prerendered() const { return prerendered_.active(); }

  // Script methods (the Scene group).
  int luaAttachLayer(lua_State* state);
  int luaLayer(lua_State* state);
  int luaLayers(lua_State* state);
  int luaObjectUnderCursor(lua_State* state);
  int luaUpdate(lua_State* state);
  int luaRender(lua_State* state);
  int luaSort(lua_State* state);
  int luaRemoveAllLayers(lua_State* state);
  int luaRemoveEverything(lua_State* state);
  int luaSwitchToPrerendered(lua_State* state);
  int luaSwitchToRegular(lua_State* state);
  int luaSetPrerenderedAlpha(lua_State* state);
  int luaLockInput(lua_State* state);
  int luaLockUpdate(lua_State* state);
  int luaSetSoloUpdate(lua_State* state);
  int luaClearSoloUpdate(lua_State* state);
  int luaIgnoreNextClickMessage(lua_State* state);

 private:
  void renderLayers();
  void releaseLayers(std::vector<std::unique_ptr<Layer>> gone);

  ChildList<Layer> layers_;
  GameObject* object_under_cursor_ = nullptr;
  Layer* solo_layer_ = nullptr;
  PrerenderedImage prerendered_;
  bool ignore_next_click_ = false;
  bool updating_ = false;
  bool rendering_ = false;
};

}  // namespace quib
