// One pass of the frame loop: focus changes, display changes, the timer tick with its cap,
// the update and the drawing.
#pragma once

namespace quib {

void MainFrame();
void MainUpdate(float dt);
void MainRender();

// The frame loop's own state, reset between engine runs in one process (tests).
struct FrameState {
  bool previous_active = false;
  bool frame_completed_once = false;
  double fps_accumulator = 0.0;
};
FrameState& TheFrameState();

}  // namespace quib
