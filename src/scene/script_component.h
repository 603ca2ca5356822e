// ScriptComponent: a component the script updates and draws itself. Its on_update (called
// with the component's table and the time step) and on_render (called with the table) are
// functions the script defines on the component's table; on_render runs inside the visual
// render frame, so the component's blending and alpha test apply to the script's drawing.
#pragma once

#include "scene/visual_component.h"

namespace quib {

class ScriptComponent : public VisualComponent {
 public:
  static constexpr char kLuaClassName[] = "ScriptComponent";

  ScriptComponent();

  void finalizeSetup() override;
  void updateComponent(float dt) override;
  void render() override;

 private:
  bool on_update_own_ = false;
  bool on_render_own_ = false;
};

}  // namespace quib
