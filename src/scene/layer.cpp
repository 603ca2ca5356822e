/*
 * Runs a layer's share of each scene pass. updateLayer routes the mouse through the objects from
 * last to first, runs scheduled calls and on_update, updates each active object, then frees the
 * dead ones. renderLayer either draws the prerendered snapshot or renders the active objects and
 * calls on_render. Objects are walked while a ChildList Walk is held, and what the walk left
 * unsettled or dead is released afterwards, with dependants moved to the layer before destruction.
 * may_have_hit_shapes_ lets routing skip the walk once no object has a hit shape, and noteHitShape
 * sets it again.
 */
#include "scene/layer.h"

#include <optional>

#include "diag/log.h"
#include "scene/interpolation_arg.h"
#include "scene/prerendered_image.h"
#include "scene/scene.h"
#include "scene/scene_mouse.h"
#include "scene/shape_component.h"

namespace quib {

// Script names mapped to the Layer methods; the null pair ends the table.
const LuaMethod<Layer> Layer::kLuaMethods[] = {
    {"attach_object", &Layer::luaAttachObject},
    {"object", &Layer::luaObject},
    {"objects", &Layer::luaObjects},
    {"sort", &Layer::luaSort},
    {"remove_all_objects", &Layer::luaRemoveAllObjects},
    {"remove_everything", &Layer::luaRemoveEverything},
    {"switch_to_prerendered", &Layer::luaSwitchToPrerendered},
    {"switch_to_regular", &Layer::luaSwitchToRegular},
    {"set_prerendered_alpha", &Layer::luaSetPrerenderedAlpha},
    {"lock_input", &Layer::luaLockInput},
    {"is_input_locked", &Layer::luaIsInputLocked},
    {"lock_update", &Layer::luaLockUpdate},
    {"is_update_locked", &Layer::luaIsUpdateLocked},
    {"set_alpha", &Layer::luaSetAlpha},
    {"alpha", &Layer::luaAlpha},
    {"is_alpha_interpolating", &Layer::luaIsAlphaInterpolating},
    {nullptr, nullptr},
};

Layer::Layer() {
  id_ = "layer";
  LogPrintf("Layer constructor\n");
}

Layer::~Layer() {
  LogPrintf("Layer destructor (%s)\n", id_.c_str());
  if (scene_) scene_->forgetLayer(this);
  // Objects still here are freed without callbacks (see GameClass).
  objects_.takeAll();
}

void Layer::registerLuaMethods(lua_State* state) {
  GameClass::registerLuaMethods(state);
  LuaMethodGroup<Layer>::Register(state);
}

void Layer::setupFromTable(lua_State* state) {
  GameClass::setupFromTable(state);
  // solo_update is handed to the scene through setSoloLayer, so scene_ must already be set when
  // the table is read; a missing scene or a refusal only warns.
  if (LuaTableGetBoolean(state, "solo_update")) {
    if (!scene_ || !scene_->setSoloLayer(this)) {
      QUIB_WARNING("Layer '%s': solo_update needs the layer attached to a scene first",
                   id_.c_str());
    }
  }
  // alpha may be a number (jump) or a curve text; a missing field leaves the default of 1.
  ApplyInterpolationField(state, "alpha", alpha_);
}

void Layer::finalizeSetup() {
  GameClass::finalizeSetup();
  // Whether the script defines on_update and on_render is looked up once here, and each pass skips
  // the Lua call when it is absent; a function added after setup is not seen.
  on_update_own_ = hasLuaFunction("on_update");
  on_render_own_ = hasLuaFunction("on_render");
}

void Layer::update(float dt) {
  GameClass::update(dt);
  alpha_.update(dt);
}

void Layer::kill() { killWithCallbacks(); }

// Unlike the destructor, which drops objects without callbacks, this fires on_destroy and then
// destroys the objects through releaseObjects, and frees any snapshot.
void Layer::destroyTree() {
  if (scene_) scene_->forgetLayer(this);
  fireOnDestroy();
  releaseObjects(objects_.takeAll());
  switchToRegular();
}

// Layer and owner are set before the object joins the list; a shape it already has re-enables
// routing, since an earlier walk may have cleared may_have_hit_shapes_.
void Layer::attachObject(std::unique_ptr<GameObject> object) {
  object->setLayer(this);
  if (object->hitShape()) noteHitShape();
  object->setOwnerNode(this);
  objects_.append(std::move(object));
}

void Layer::updateLayer(float dt, bool& input_available) {
  // A locked layer neither routes nor clears input_available, so the mouse stays available to the
  // layers after it.
  if (!input_locked_) routeMouse(input_available);
  updateScheduledCalls(dt);
  if (on_update_own_) callLuaFunction("on_update", dt);
  {
    ChildList<GameObject>::Walk walk(objects_);
    // The count is fixed before the loop, so the walk visits only the first count entries even if
    // callbacks append to the list.
    size_t count = objects_.size();
    for (size_t i = 0; i < count; ++i) {
      GameObject* object = objects_.at(i);
      if (!object->active()) continue;
      object->update(dt);
      object->updateObject(dt);
    }
  }
  // Dead objects are taken only after the walk, so the indexes used by at(i) stay valid during it.
  releaseObjects(objects_.takeDead());
}

void Layer::routeMouse(bool& input_available) {
  SceneMouse mouse = TheSceneMouse();
  if (may_have_hit_shapes_) {
    // Cleared here and set again by every object seen with a hit shape, disabled ones included
    // (they may be enabled again), and by any shape a callback gives meanwhile.
    may_have_hit_shapes_ = false;
    ChildList<GameObject>::Walk walk(objects_);
    // Last to first: renderObjects draws in list order, so later objects lie on top and get the
    // hit first, and unless their shape is pass-through they hide the mouse from those below and
    // from later layers.
    for (size_t i = objects_.size(); i-- > 0;) {
      GameObject* object = objects_.at(i);
      ShapeComponent* shape = object->hitShape();
      if (!shape) continue;
      may_have_hit_shapes_ = true;
      // Dead objects are only waiting for deletion: they get no more callbacks.
      if (!object->active() || !shape->active()) continue;
      if (input_available && shape->pointInside(mouse.x, mouse.y)) {
        object->mouseHit();
        if (scene_) scene_->setObjectUnderCursor(object);
        // The shape may have gone meanwhile (the object's hit shape is then cleared).
        ShapeComponent* current = object->hitShape();
        // Example: three overlapping objects, the top one pass-through: the top and middle get
        // mouseHit, the middle clears input_available, the bottom gets mouseMissed, which sends
        // out only if the mouse was over it.
        if (!current || !current->isPassThrough()) input_available = false;
      } else {
        object->mouseMissed();
      }
    }
  }
  // Runs whether or not the walk was skipped.
  settleObjects();
}

void Layer::renderLayer() {
  updateWorldTransform();
  // While a snapshot is active, neither the objects nor on_render run.
  if (prerendered_.active()) {
    prerendered_.draw(*this);
    return;
  }
  renderObjects();
  if (on_render_own_) callLuaFunction("on_render");
}

void Layer::renderObjects() {
  {
    ChildList<GameObject>::Walk walk(objects_);
    size_t count = objects_.size();
    for (size_t i = 0; i < count; ++i) {
      GameObject* object = objects_.at(i);
      if (object->active()) object->renderObject();
    }
  }
  settleObjects();
}

void Layer::settleObjects() {
  if (objects_.unsettled()) releaseObjects(objects_.settle());
}

void Layer::releaseObjects(std::vector<std::unique_ptr<GameObject>> gone) {
  if (gone.empty()) return;
  // Objects placed relative to a departing object fall back to the layer.
  ReparentDependants(objects_, gone, this);
  DestroyNodes(std::move(gone));
}

void Layer::removeAllObjects() { releaseObjects(objects_.takeAll()); }

bool Layer::switchToPrerendered() {
  Scene* scene = scene_;
  bool captured = false;
  {
    // The capture runs the objects' on_render: the scene keeps this layer while it does.
    std::optional<ChildList<Layer>::Walk> hold;
    // The Walk on the scene's layer list is held only with a scene, and its scope ends before
    // settleLayers, which may destroy this layer.
    if (scene) hold.emplace(scene->layerList());
    captured = prerendered_.capture(true, [this] { renderObjects(); });
  }
  // A layer removed from its scene meanwhile is destroyed here: nothing of it is used after.
  if (scene) scene->settleLayers();
  // captured is a local, so returning it touches no member of a layer that may be gone.
  return captured;
}

void Layer::switchToRegular() { prerendered_.release(); }

// Script methods.

int Layer::luaAttachObject(lua_State* state) {
  GameObject* object = LuaArgChild<GameObject>(state, 2, this);
  // The raw pointer is kept so takeLuaOwnership can run after ownership has moved into the list.
  attachObject(std::unique_ptr<GameObject>(object));
  object->takeLuaOwnership(state, 2);
  return 0;
}

int Layer::luaObject(lua_State* state) {
  GameObject* object = objects_.find(LuaArgString(state));
  // An unknown id returns no value, which a script sees as nil.
  if (!object) return 0;
  object->pushLuaObject(state);
  return 1;
}

int Layer::luaObjects(lua_State* state) {
  objects_.pushList(state, 2);
  return 1;
}

int Layer::luaSort(lua_State*) {
  // Reordering the list changes both the draw order and the mouse order, which runs the other way.
  objects_.sortByZ();
  return 0;
}

int Layer::luaRemoveAllObjects(lua_State*) {
  removeAllObjects();
  return 0;
}

int Layer::luaRemoveEverything(lua_State*) {
  removeAllObjects();
  // Also drops the snapshot, so the layer draws its now empty object list again.
  switchToRegular();
  return 0;
}

int Layer::luaSwitchToPrerendered(lua_State* state) {
  lua_pushboolean(state, switchToPrerendered());
  return 1;
}

int Layer::luaSwitchToRegular(lua_State*) {
  switchToRegular();
  return 0;
}

int Layer::luaSetPrerenderedAlpha(lua_State* state) {
  prerendered_.setAlpha(LuaArgNumber(2, state));
  return 0;
}

int Layer::luaLockInput(lua_State* state) {
  input_locked_ = LuaArgBoolean(state);
  return 0;
}

int Layer::luaIsInputLocked(lua_State* state) {
  lua_pushboolean(state, input_locked_);
  return 1;
}

int Layer::luaLockUpdate(lua_State* state) {
  update_locked_ = LuaArgBoolean(state);
  return 0;
}

int Layer::luaIsUpdateLocked(lua_State* state) {
  lua_pushboolean(state, update_locked_);
  return 1;
}

int Layer::luaSetAlpha(lua_State* state) {
  // A value that is neither a number nor a string leaves alpha as it was.
  ApplyInterpolationArg(state, 2, alpha_);
  return 0;
}

int Layer::luaAlpha(lua_State* state) {
  lua_pushnumber(state, alpha_.value());
  return 1;
}

int Layer::luaIsAlphaInterpolating(lua_State* state) {
  lua_pushboolean(state, alpha_.isInterpolating());
  return 1;
}

}  // namespace quib
