/*
 * Calls the script's on_update and on_render when the component's table defines them. Both are
 * checked once, in finalizeSetup, so functions added to the table later are never called.
 */
#include "scene/script_component.h"

namespace quib {

ScriptComponent::ScriptComponent() { id_ = "script"; }

void ScriptComponent::finalizeSetup() {
  VisualComponent::finalizeSetup();
  on_update_own_ = hasLuaFunction("on_update");
  on_render_own_ = hasLuaFunction("on_render");
}

void ScriptComponent::updateComponent(float dt) {
  if (on_update_own_) callLuaFunction("on_update", dt);
}

void ScriptComponent::render() {
  updateWorldTransform();
  beginRenderState();
  if (on_render_own_) callLuaFunction("on_render");
  endRenderState();
}

}  // namespace quib
