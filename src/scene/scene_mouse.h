// The mouse as the scene tree reads it while it routes input: the position in game
// coordinates and this frame's button flags, taken from the engine's input state.
#pragma once

namespace quib {

struct SceneMouse {
  float x = 0;
  float y = 0;
  bool left_down = false;  // held now
  bool right_down = false;
  bool left_click = false;  // went down in this frame
  bool right_click = false;
  bool left_up = false;  // released in this frame
  bool right_up = false;
  bool shape_debug_key = false;  // F5 is down (struck, repeating or held)
};

SceneMouse TheSceneMouse();

}  // namespace quib
