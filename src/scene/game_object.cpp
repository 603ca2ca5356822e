/*
 * GameObject is the node a layer holds, carrying components, mouse callbacks, an alpha channel, a
 * kill timer and mouse following. Each frame updateObject runs scheduled calls, mouse following,
 * the highlight, on_update, the kill timer and the active components, then releases dead ones;
 * renderObject refreshes the world transform, renders active components, settles the list and runs
 * on_render. Every removed component goes through releaseComponents, which clears the hit shape,
 * moves dependants onto the object and destroys the nodes. The layer must be set before setup,
 * since relative_to and the default parent come from it.
 */
#include "scene/game_object.h"

#include <algorithm>

#include "base/engine_config.h"
#include "scene/interpolation_arg.h"
#include "scene/layer.h"
#include "scene/scene.h"
#include "scene/scene_mouse.h"
#include "scene/shape_component.h"

namespace quib {

// Indexed by the kOn* callback constants, so the order must match them.
const char* const kMouseCallbackNames[kMouseCallbackCount] = {
    "on_mouse_over",  "on_mouse_in",  "on_mouse_out",  "on_left_click",
    "on_right_click", "on_left_down", "on_right_down",
};

const LuaMethod<GameObject> GameObject::kLuaMethods[] = {
    {"attach_component", &GameObject::luaAttachComponent},
    {"component", &GameObject::luaComponent},
    {"components", &GameObject::luaComponents},
    {"layer", &GameObject::luaLayer},
    {"prepare_components", &GameObject::luaPrepareComponents},
    {"set_kill_timer", &GameObject::luaSetKillTimer},
    {"set_alpha", &GameObject::luaSetAlpha},
    {"alpha", &GameObject::luaAlpha},
    {"alpha_abs", &GameObject::luaAlphaAbs},
    {"is_alpha_interpolating", &GameObject::luaIsAlphaInterpolating},
    {nullptr, nullptr},
};

GameObject::GameObject() = default;

GameObject::~GameObject() {
  if (layer_ && layer_->scene()) layer_->scene()->forgetObject(this);
  // Components still here are freed without callbacks (see GameClass).
  hit_shape_ = nullptr;
  components_.takeAll();
}

void GameObject::registerLuaMethods(lua_State* state) {
  GameClass::registerLuaMethods(state);
  LuaMethodGroup<GameObject>::Register(state);
}

void GameObject::setupFromTable(lua_State* state) {
  GameClass::setupFromTable(state);
  for (int i = 0; i < kMouseCallbackCount; ++i) {
    if (auto name = LuaTableGetString(state, kMouseCallbackNames[i])) {
      mouse_callbacks_[static_cast<size_t>(i)].name = *name;
      mouse_callbacks_[static_cast<size_t>(i)].named = true;
    }
  }
  if (auto relative_to = LuaTableGetString(state, "relative_to")) {
    // relative_to is looked up among the objects of this object's layer; an unknown id leaves the
    // layer as parent below.
    GameObject* target = layer_ ? layer_->objects().find(*relative_to) : nullptr;
    // An object is never its own parent.
    if (target && target != this) setParent(target);
  }
  if (!parent()) setParent(layer_);
  if (LuaTableHasBoolean(state, "follow_mouse")) {
    follow_mouse_ = LuaTableGetBoolean(state, "follow_mouse");
  }
  if (LuaTableHasNumber(state, "kill_timer")) {
    // Counts down by each dt in updateObject; arming it here replaces no callback, it only starts
    // the countdown.
    kill_timer_ = static_cast<float>(LuaTableGetNumber(state, "kill_timer"));
    kill_timer_armed_ = true;
  }
  ApplyInterpolationField(state, "alpha", alpha_);
}

void GameObject::finalizeSetup() {
  GameClass::finalizeSetup();
  for (int i = 0; i < kMouseCallbackCount; ++i) {
    mouse_callbacks_[static_cast<size_t>(i)].own = hasLuaFunction(kMouseCallbackNames[i]);
  }
  on_update_own_ = hasLuaFunction("on_update");
  on_render_own_ = hasLuaFunction("on_render");
}

void GameObject::update(float dt) {
  GameClass::update(dt);
  alpha_.update(dt);
}

void GameObject::kill() { killWithCallbacks(); }

void GameObject::setHitShape(ShapeComponent* shape) {
  hit_shape_ = shape;
  if (shape && layer_) layer_->noteHitShape();
}

void GameObject::destroyTree() {
  // The scene forgets the object before on_destroy runs, then each component is destroyed with its
  // own callbacks.
  if (layer_ && layer_->scene()) layer_->scene()->forgetObject(this);
  fireOnDestroy();
  releaseComponents(components_.takeAll());
}

void GameObject::attachComponent(std::unique_ptr<RootComponent> component) {
  RootComponent* added = component.get();
  component->setOwnerNode(this);
  components_.append(std::move(component));
  added->setOwner(this);
}

void GameObject::updateObject(float dt) {
  updateScheduledCalls(dt);
  if (follow_mouse_ && layer_) {
    float x = 0;
    float y = 0;
    layer_->mouseToLocal(x, y);
    this->x().setValue(x);
    this->y().setValue(y);
  }
  if (mouse_over_) {
    // Rises at 5 per second, never below 0.1 while hovered: from 0 with dt 0.01 it would be 0.05,
    // so it jumps to 0.1. Unhovered it falls at 5 per second to 0.
    highlight_ = std::clamp(highlight_ + 5 * dt, 0.1f, 1.0f);
  } else {
    highlight_ = std::max(highlight_ - 5 * dt, 0.0f);
  }
  if (on_update_own_) callLuaFunction("on_update", dt);
  if (kill_timer_armed_) {
    kill_timer_ -= dt;
    // Checked after on_update, which may have moved the timer; disarmed before kill so it fires
    // once.
    if (kill_timer_ <= 0) {
      kill_timer_armed_ = false;
      kill();
    }
  }
  {
    ChildList<RootComponent>::Walk walk(components_);
    // Counted before the loop, so components attached during an update wait for the next frame.
    size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
      RootComponent* component = components_.at(i);
      if (!component->active()) continue;
      component->update(dt);
      component->updateComponent(dt);
    }
  }
  // Dead components are released only after the walk ends.
  if (components_.hasDead()) releaseComponents(components_.takeDead());
}

void GameObject::renderObject() {
  // Components render with a world transform that is current for this frame.
  updateWorldTransform();
  {
    ChildList<RootComponent>::Walk walk(components_);
    size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
      RootComponent* component = components_.at(i);
      if (component->active()) component->render();
    }
  }
  settleComponents();
  if (on_render_own_) callLuaFunction("on_render");
}

void GameObject::mouseHit() {
  SceneMouse mouse = TheSceneMouse();
  auto fire = [this](MouseCallback which) {
    fireCallback(kMouseCallbackNames[which], mouse_callbacks_[static_cast<size_t>(which)]);
  };
  // A callback may set the scene's ignore flag: it is read at each click.
  auto clicks_ignored = [this] {
    return layer_ && layer_->scene() && layer_->scene()->ignoreNextClick();
  };
  if (!mouse_over_) {
    mouse_over_ = true;
    fire(kOnMouseIn);
  }
  if (mouse.left_down) fire(kOnLeftDown);
  if (mouse.right_down) fire(kOnRightDown);
  // Under iOS simulation a button release stands for a click.
  bool left_click = g_config.ios_simulation ? mouse.left_up : mouse.left_click;
  bool right_click = g_config.ios_simulation ? mouse.right_up : mouse.right_click;
  if (left_click && !clicks_ignored()) fire(kOnLeftClick);
  if (right_click && !clicks_ignored()) fire(kOnRightClick);
  // Fires on every hit, after the in, down and click callbacks.
  fire(kOnMouseOver);
}

void GameObject::mouseMissed() {
  if (!mouse_over_) return;
  mouse_over_ = false;
  // Fires only on the change from over to not over.
  fireCallback(kMouseCallbackNames[kOnMouseOut], mouse_callbacks_[kOnMouseOut]);
}

float GameObject::alphaAbs() const {
  // Without a layer the object's own alpha stands alone; with one the two multiply, so 0.5 on a
  // layer at 0.8 gives 0.4.
  float layer_alpha = layer_ ? layer_->alpha().value() : 1.0f;
  return layer_alpha * alpha_.value();
}

bool GameObject::visualBounds(ComponentBounds& bounds) const {
  bool found = false;
  // Union of the bounds of enabled, attached, not excluded components that report any; false
  // leaves bounds untouched.
  for (size_t i = 0; i < components_.size(); ++i) {
    const RootComponent* component = components_.at(i);
    if (!component->enabled() || component->detached() || component->excludedFromShape()) {
      continue;
    }
    ComponentBounds part;
    if (!component->getBounds(part)) continue;
    if (!found) {
      bounds = part;
      found = true;
    } else {
      bounds.left = std::min(bounds.left, part.left);
      bounds.top = std::min(bounds.top, part.top);
      bounds.right = std::max(bounds.right, part.right);
      bounds.bottom = std::max(bounds.bottom, part.bottom);
    }
  }
  return found;
}

void GameObject::prepareComponents() {
  ChildList<RootComponent>::Walk walk(components_);
  size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) components_.at(i)->prepare();
}

void GameObject::settleComponents() {
  if (components_.unsettled()) releaseComponents(components_.settle());
}

void GameObject::releaseComponents(std::vector<std::unique_ptr<RootComponent>> gone) {
  if (gone.empty()) return;
  for (const auto& component : gone) {
    // Compared as RootComponent pointers; a hit shape among the departing components is forgotten
    // before they are freed.
    if (component.get() == static_cast<RootComponent*>(hit_shape_)) hit_shape_ = nullptr;
  }
  // Components placed relative to a departing sibling fall back to the object.
  ReparentDependants(components_, gone, this);
  DestroyNodes(std::move(gone));
}

// Script methods.

int GameObject::luaAttachComponent(lua_State* state) {
  RootComponent* component = LuaArgChild<RootComponent>(state, 2, this);
  // The object now owns the component; takeLuaOwnership is given the stack index of the
  // script-side object.
  attachComponent(std::unique_ptr<RootComponent>(component));
  component->takeLuaOwnership(state, 2);
  return 0;
}

int GameObject::luaComponent(lua_State* state) {
  RootComponent* component = components_.find(LuaArgString(state));
  // No result, so the script sees nil for an unknown id.
  if (!component) return 0;
  component->pushLuaObject(state);
  return 1;
}

int GameObject::luaComponents(lua_State* state) {
  components_.pushList(state, 2);
  return 1;
}

int GameObject::luaLayer(lua_State* state) {
  PushLuaObjectOrNil(state, layer_);
  return 1;
}

int GameObject::luaPrepareComponents(lua_State*) {
  prepareComponents();
  settleComponents();
  return 0;
}

int GameObject::luaSetKillTimer(lua_State* state) {
  // Replaces any time still left and rearms a timer that already fired.
  kill_timer_ = LuaArgNumber(2, state);
  kill_timer_armed_ = true;
  return 0;
}

int GameObject::luaSetAlpha(lua_State* state) {
  ApplyInterpolationArg(state, 2, alpha_);
  return 0;
}

int GameObject::luaAlpha(lua_State* state) {
  lua_pushnumber(state, alpha_.value());
  return 1;
}

int GameObject::luaAlphaAbs(lua_State* state) {
  lua_pushnumber(state, alphaAbs());
  return 1;
}

int GameObject::luaIsAlphaInterpolating(lua_State* state) {
  lua_pushboolean(state, alpha_.isInterpolating());
  return 1;
}

}  // namespace quib
