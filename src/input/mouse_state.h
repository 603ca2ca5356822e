// The mouse as the game sees it: position in game coordinates, buttons with their clicks and
// releases of this update, the wheel countdowns.
#pragma once

#include "platform/raw_input.h"

namespace quib {

// How the game's logical area lies in the window's client area: client = logical * scale +
// offset. The identity maps 1024 x 768 client pixels onto themselves.
struct ViewMapping {
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  int logical_width = 1024;
  int logical_height = 768;
};

struct ButtonState {
  bool down = false;
  bool click = false;     // went down in this update
  bool up = false;        // went up in this update
  bool previous = false;  // down in the previous update
};

struct MouseState {
  float x = 0.0f;  // game coordinates
  float y = 0.0f;
  float offset_x = 0.0f;  // the script's offset, added to the position
  float offset_y = 0.0f;
  ButtonState buttons[3];  // left, right, middle
  int wheel_up = 0;        // countdowns: set to 2 by a notch, one less every update
  int wheel_down = 0;
  bool over_window = true;
  bool block_until_released = false;
};

// One update: over_window (always true in full screen), the buttons from the raw keys 1, 2
// and 4 (all reported up while blocked, until none is down), the wheel countdowns.
void UpdateMouseState(MouseState& mouse, const RawInput& raw, bool full_screen);

// The cursor moved to client pixel (x, y): the game position through the view mapping plus
// the script's offset, limited to 0..logical size.
void MoveMouse(MouseState& mouse, const ViewMapping& view, int client_x, int client_y);

// One wheel notch; ignored while the buttons are blocked.
void TurnMouseWheel(MouseState& mouse, bool up);

// The script's offset changes, and the position moves with it at once.
void SetMouseOffset(MouseState& mouse, float x, float y);

// Buttons, clicks, releases, wheel countdowns and the blocking flag cleared.
void ClearMouseState(MouseState& mouse);

}  // namespace quib
