/*
 * Copies the engine's mouse state into a SceneMouse each time it is called. Button 0 is read as
 * left and button 1 as right, and the F5 key sets the shape debug flag.
 */
#include "scene/scene_mouse.h"

#include "input/input.h"

namespace quib {
namespace {
constexpr int kKeyF5 = 116;
}  // namespace

SceneMouse TheSceneMouse() {
  const MouseState& mouse = TheInput().mouse;
  SceneMouse scene_mouse;
  scene_mouse.x = mouse.x;
  scene_mouse.y = mouse.y;
  scene_mouse.left_down = mouse.buttons[0].down;
  scene_mouse.right_down = mouse.buttons[1].down;
  scene_mouse.left_click = mouse.buttons[0].click;
  scene_mouse.right_click = mouse.buttons[1].click;
  scene_mouse.left_up = mouse.buttons[0].up;
  scene_mouse.right_up = mouse.buttons[1].up;
  scene_mouse.shape_debug_key = KeyDown(kKeyF5);
  return scene_mouse;
}

}  // namespace quib
