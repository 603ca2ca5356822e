/*
 * Keeps the mouse as the game sees it. Each update turns the raw button flags into down, click and
 * release flags, and counts the wheel down. A move maps client pixels to game coordinates through
 * a ViewMapping, then adds the script offset. A blocking flag hides every button until none is
 * down, and wheel notches are ignored while it is set.
 */
#include "input/mouse_state.h"

#include <algorithm>

namespace quib {
namespace {

// In the same order as MouseState::buttons, so index i here and buttons[i] refer to the same
// button.
constexpr MouseButton kButtons[3] = {MouseButton::kLeft, MouseButton::kRight,
                                     MouseButton::kMiddle};

}  // namespace

void UpdateMouseState(MouseState& mouse, const RawInput& raw, bool full_screen) {
  mouse.over_window = full_screen || raw.cursor_inside;
  bool now_down[3];
  bool any_down = false;
  for (int i = 0; i < 3; ++i) {
    now_down[i] = raw.key_down[MouseButtonKey(kButtons[i])];
    any_down = any_down || now_down[i];
    mouse.buttons[i].click = mouse.buttons[i].up = false;
  }
  // While blocked, no click or up fires and previous is set false. A press after the block ends
  // therefore gives a fresh click.
  if (mouse.block_until_released) {
    if (!any_down) mouse.block_until_released = false;
    for (bool& down : now_down) down = false;
  } else {
    for (int i = 0; i < 3; ++i) {
      ButtonState& button = mouse.buttons[i];
      button.click = now_down[i] && !button.previous;
      button.up = button.previous && !now_down[i];
    }
  }
  // A notch sets the countdown to 2: the next update leaves 1 and the one after leaves 0.
  if (mouse.wheel_up > 0) --mouse.wheel_up;
  if (mouse.wheel_down > 0) --mouse.wheel_down;
  for (int i = 0; i < 3; ++i) {
    mouse.buttons[i].down = now_down[i];
    mouse.buttons[i].previous = now_down[i];
  }
}

void MoveMouse(MouseState& mouse, const ViewMapping& view, int client_x, int client_y) {
  // Example: with scale 2, offset 0 and no script offset, client (600, 400) gives game (300, 200).
  // The clamp keeps the result within 0..1024 by 0..768 for the default logical size.
  float x = (static_cast<float>(client_x) - view.offset_x) / view.scale_x + mouse.offset_x;
  float y = (static_cast<float>(client_y) - view.offset_y) / view.scale_y + mouse.offset_y;
  mouse.x = std::clamp(x, 0.0f, static_cast<float>(view.logical_width));
  mouse.y = std::clamp(y, 0.0f, static_cast<float>(view.logical_height));
}

void TurnMouseWheel(MouseState& mouse, bool up) {
  if (mouse.block_until_released) return;
  (up ? mouse.wheel_up : mouse.wheel_down) = 2;
}

void SetMouseOffset(MouseState& mouse, float x, float y) {
  // Moves the position by the change in offset, so it stays the mapped position plus the new
  // offset. The result is not clamped here.
  mouse.x += x - mouse.offset_x;
  mouse.y += y - mouse.offset_y;
  mouse.offset_x = x;
  mouse.offset_y = y;
}

void ClearMouseState(MouseState& mouse) {
  for (ButtonState& button : mouse.buttons) button = ButtonState();
  mouse.wheel_up = mouse.wheel_down = 0;
  mouse.block_until_released = false;
}

}  // namespace quib
