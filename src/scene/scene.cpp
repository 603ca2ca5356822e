/*
 * Implements the scene, which owns its layers in a ChildList. Update walks the layers from last to
 * first, and render walks them from first to last. Layers removed during a walk are only taken out
 * after the walk closes, through releaseLayers. updating_ and rendering_ refuse reentry from
 * script callbacks. While a snapshot is active, it is drawn instead of the layers.
 */
#include "scene/scene.h"

#include "base/engine_config.h"
#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"
#include "scene/game_object.h"
#include "scene/prerendered_image.h"
#include "scene/scene_mouse.h"

namespace quib {
namespace {

// Quads queued earlier in this frame may use textures whose last reference just went: they are
// drawn before anything is collected.
void CollectUnusedTextures() {
  // Flushing first draws the queued quads, so collection cannot free a texture still waiting in a
  // batch.
  FlushBatches(kAllBatchLayers);
  CollectTextures();
}

}  // namespace

const LuaMethod<Scene> Scene::kLuaMethods[] = {
    {"attach_layer", &Scene::luaAttachLayer},
    {"layer", &Scene::luaLayer},
    {"layers", &Scene::luaLayers},
    {"object_under_cursor", &Scene::luaObjectUnderCursor},
    {"update", &Scene::luaUpdate},
    {"render", &Scene::luaRender},
    {"sort", &Scene::luaSort},
    {"remove_all_layers", &Scene::luaRemoveAllLayers},
    {"remove_everything", &Scene::luaRemoveEverything},
    {"switch_to_prerendered", &Scene::luaSwitchToPrerendered},
    {"switch_to_regular", &Scene::luaSwitchToRegular},
    {"set_prerendered_alpha", &Scene::luaSetPrerenderedAlpha},
    {"lock_input", &Scene::luaLockInput},
    {"lock_update", &Scene::luaLockUpdate},
    {"set_solo_update", &Scene::luaSetSoloUpdate},
    {"clear_solo_update", &Scene::luaClearSoloUpdate},
    {"ignore_next_click_message", &Scene::luaIgnoreNextClickMessage},
    {nullptr, nullptr},
};

Scene::Scene() { LogPrintf("Scene constructor\n"); }

Scene::~Scene() {
  LogPrintf("Scene destructor\n");
  // Freed without callbacks: a scene goes with its object table (collected by Lua, or at
  // shutdown after the script's destroy).
  std::vector<std::unique_ptr<Layer>> layers = layers_.takeAll();
  // Each layer is unlinked from solo_layer_ before it is freed, so the scene keeps no pointer to
  // it.
  for (std::unique_ptr<Layer>& layer : layers) {
    forgetLayer(layer.get());
    layer.reset();
  }
  object_under_cursor_ = nullptr;
  // The snapshot is released before the collection, so its texture can go in this same collection.
  prerendered_.release();
  CollectUnusedTextures();
}

void Scene::registerLuaMethods(lua_State* state) {
  GameClass::registerLuaMethods(state);
  LuaMethodGroup<Scene>::Register(state);
}

void Scene::attachLayer(std::unique_ptr<Layer> layer) {
  layer->setScene(this);
  layer->setParent(this);
  layer->setOwnerNode(this);
  layers_.append(std::move(layer));
}

void Scene::updateScene(float dt) {
  // A script callback calling update during update is refused. The Reset guard clears updating_
  // however the pass ends.
  if (updating_) {
    QUIB_WARNING("Scene update called while the scene is updating: ignored");
    return;
  }
  updating_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{updating_};

  GameClass::update(dt);
  // Cleared every update, so an object from the last frame does not stay under the cursor unless
  // it is set again.
  object_under_cursor_ = nullptr;
  bool input_available = true;
  {
    // The walk keeps the list stable while layers run script code. Layers that die meanwhile are
    // taken out after it closes.
    ChildList<Layer>::Walk walk(layers_);
    // Goes from the last layer to the first, so the layer drawn on top updates first. With 3
    // layers, i is 2, then 1, then 0.
    for (size_t i = layers_.size(); i-- > 0;) {
      Layer* layer = layers_.at(i);
      if (!layer->active() || layer->updateLocked()) continue;
      // While a solo layer is set, every other layer is skipped, as locked layers are.
      if (solo_layer_ && solo_layer_ != layer) continue;
      layer->update(dt);
      layer->updateLayer(dt, input_available);
    }
  }
  SceneMouse mouse = TheSceneMouse();
  // Cleared only after the layers have run in the frame a button comes up, so they still see the
  // flag for that release.
  if (mouse.left_up || mouse.right_up) ignore_next_click_ = false;
  releaseLayers(layers_.takeDead());
}

void Scene::renderScene() {
  if (rendering_) {
    QUIB_WARNING("Scene render called while the scene is rendering: ignored");
    return;
  }
  rendering_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{rendering_};

  // Refreshed before either path, because the snapshot is drawn at the scene's effective
  // transform.
  updateWorldTransform();
  if (prerendered_.active()) {
    prerendered_.draw(*this);
    return;
  }
  renderLayers();
}

void Scene::renderLayers() {
  {
    ChildList<Layer>::Walk walk(layers_);
    // count is taken once, so the pass draws only the layers that were in the list when it began.
    size_t count = layers_.size();
    for (size_t i = 0; i < count; ++i) {
      Layer* layer = layers_.at(i);
      if (layer->active()) layer->renderLayer();
    }
  }
  // Runs after the walk has closed, so the postponed changes can be applied.
  settleLayers();
}

void Scene::settleLayers() {
  if (layers_.unsettled()) releaseLayers(layers_.settle());
}

void Scene::releaseLayers(std::vector<std::unique_ptr<Layer>> gone) {
  // Solo links are dropped before the layers are destroyed.
  for (const std::unique_ptr<Layer>& layer : gone) forgetLayer(layer.get());
  DestroyNodes(std::move(gone));
}

void Scene::removeAllLayers() { releaseLayers(layers_.takeAll()); }

void Scene::sortLayers() { layers_.sortByZ(); }

void Scene::forgetObject(const GameObject* object) {
  if (object_under_cursor_ == object) object_under_cursor_ = nullptr;
}

void Scene::forgetLayer(const Layer* layer) {
  if (solo_layer_ == layer) solo_layer_ = nullptr;
}

bool Scene::setSoloLayer(Layer* layer) {
  // Refuses null, a layer of another scene, and a layer no longer in this scene's list.
  if (!layer || layer->scene() != this || !layers_.contains(layer)) return false;
  solo_layer_ = layer;
  return true;
}

bool Scene::switchToPrerendered() {
  // An opaque capture that calls renderLayers directly, so neither the rendering_ guard nor the
  // old snapshot gets in the way. capture releases the old snapshot first.
  return prerendered_.capture(false, [this] { renderLayers(); });
}

void Scene::switchToRegular() { prerendered_.release(); }

// Script methods.

int Scene::luaAttachLayer(lua_State* state) {
  // Argument 2 is taken as a Layer, and the scene's list becomes its owner before takeLuaOwnership
  // is called on that same argument.
  Layer* layer = LuaArgChild<Layer>(state, 2, this);
  attachLayer(std::unique_ptr<Layer>(layer));
  layer->takeLuaOwnership(state, 2);
  return 0;
}

int Scene::luaLayer(lua_State* state) {
  Layer* layer = layers_.find(LuaArgString(state));
  // Returns no value when no layer has that id.
  if (!layer) return 0;
  layer->pushLuaObject(state);
  return 1;
}

int Scene::luaLayers(lua_State* state) {
  layers_.pushList(state, 2);
  return 1;
}

int Scene::luaObjectUnderCursor(lua_State* state) {
  if (!object_under_cursor_) return 0;
  object_under_cursor_->pushLuaObject(state);
  return 1;
}

int Scene::luaUpdate(lua_State* state) {
  updateScene(LuaArgNumber(2, state));
  return 0;
}

int Scene::luaRender(lua_State*) {
  renderScene();
  return 0;
}

int Scene::luaSort(lua_State*) {
  sortLayers();
  return 0;
}

int Scene::luaRemoveAllLayers(lua_State*) {
  removeAllLayers();
  return 0;
}

int Scene::luaRemoveEverything(lua_State*) {
  removeAllLayers();
  // Clears the layers and the snapshot, then collects their textures now instead of at the next
  // collection.
  switchToRegular();
  CollectUnusedTextures();
  return 0;
}

int Scene::luaSwitchToPrerendered(lua_State* state) {
  lua_pushboolean(state, switchToPrerendered());
  return 1;
}

int Scene::luaSwitchToRegular(lua_State*) {
  switchToRegular();
  return 0;
}

int Scene::luaSetPrerenderedAlpha(lua_State* state) {
  prerendered_.setAlpha(LuaArgNumber(2, state));
  return 0;
}

int Scene::luaLockInput(lua_State* state) {
  bool locked = LuaArgBoolean(state);
  // Sets the lock on every layer present now; layers attached later are not touched.
  for (size_t i = 0; i < layers_.size(); ++i) layers_.at(i)->lockInput(locked);
  return 0;
}

int Scene::luaLockUpdate(lua_State* state) {
  bool locked = LuaArgBoolean(state);
  for (size_t i = 0; i < layers_.size(); ++i) layers_.at(i)->lockUpdate(locked);
  return 0;
}

int Scene::luaSetSoloUpdate(lua_State* state) {
  Layer* layer = LuaArgObject<Layer>(state, 2);
  if (!setSoloLayer(layer)) {
    QUIB_WARNING("set_solo_update: layer '%s' is not a layer of this scene", layer->id().c_str());
  }
  return 0;
}

int Scene::luaClearSoloUpdate(lua_State*) {
  // Clearing needs no check, unlike setSoloLayer.
  solo_layer_ = nullptr;
  return 0;
}

int Scene::luaIgnoreNextClickMessage(lua_State*) {
  // Stays set until updateScene sees a mouse button come up.
  ignore_next_click_ = true;
  return 0;
}

}  // namespace quib
