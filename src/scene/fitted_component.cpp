/*
 * Sizes fitted visual components. readFitKeys records a fit target from the setup table. prepare
 * measures that target, or the whole object when the target is "*", and grows the size by the
 * padding. resize rescales the centre, applies the new size, lets the subclass adjust it, then
 * asks the owner's hit shape to refit.
 */
#include "scene/fitted_component.h"

#include <algorithm>

#include "diag/log.h"
#include "scene/game_object.h"
#include "scene/shape_component.h"

namespace quib {

void FittedComponent::readFitKeys(lua_State* state) {
  auto target = LuaTableGetString(state, "fit_to_component");
  if (!target) return;
  fit_ = true;
  fit_target_ = *target;
  if (LuaTableHasNumber(state, "padding")) {
    padding_ = static_cast<float>(LuaTableGetNumber(state, "padding"));
  }
}

void FittedComponent::prepare() {
  GameObject* owner = ownerObject();
  if (!fit_ || !owner) return;
  ComponentBounds bounds;
  // The target "*" fits the visual bounds of the whole object.
  if (fit_target_ == "*") {
    if (!owner->visualBounds(bounds)) return;
  } else {
    RootComponent* target = owner->components().find(fit_target_);
    if (!target) {
      QUIB_ERROR("%s/fit_to_component: component %s not found", fitErrorPrefix(),
                 fit_target_.c_str());
    }
    if (!target->getBounds(bounds)) return;
  }
  // max stops the component from shrinking: a width of 200 against bounds 150 wide with padding 10
  // (170 in all) stays 200.
  float fitted_width = std::max(width(), bounds.right - bounds.left + 2 * padding_);
  float fitted_height = std::max(height(), bounds.bottom - bounds.top + 2 * padding_);
  resize(fitted_width, fitted_height);
}

void FittedComponent::resize(float new_width, float new_height) {
  float cx = centerX();
  float cy = centerY();
  // The centre keeps its relative place: cx 50 at width 100, resized to 300, becomes 150. A zero
  // width leaves cx as it is, which avoids a division by zero.
  if (width() > 0) cx = cx * new_width / width();
  if (height() > 0) cy = cy * new_height / height();
  setCenter(cx, cy);
  setSize(new_width, new_height);
  afterResize();
  if (GameObject* owner = ownerObject()) {
    // The hit shape refits only after afterResize, so it sees the final size.
    if (ShapeComponent* shape = owner->hitShape()) shape->fitToObject();
  }
}

int FittedComponent::luaSetSize(lua_State* state) {
  float w = LuaArgOptNumber(2, state, 0);
  float h = LuaArgOptNumber(3, state, 0);
  resize(w, h);
  return 0;
}

}  // namespace quib
