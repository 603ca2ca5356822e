/*
 * Holds the engine's one InputState and the functions that change and read it. Per-frame updates
 * push the platform's raw input into the keyboard and mouse state, message pump events move the
 * mouse and turn the wheel, and script queries read key states and game coordinates.
 * SetMouseViewMapping supplies the mapping that MoveMouse uses on client pixels, and its logical
 * size bounds MouseGameX and MouseGameY. Disabling input stops the updates and wheel notches but
 * not MouseMovedTo; enabling or disabling input and focus changes all clear state through
 * ResetInput.
 */
#include "input/input.h"

#include <algorithm>
#include <cmath>

#include "base/engine_config.h"
#include "base/clock.h"
#include "platform/raw_input.h"
#include "platform/window.h"

namespace quib {
namespace {

constexpr int kLastMouseButtonCode = 4;

// Both bounds are checked before keyboard.states is indexed, so a script can pass any code.
bool ScriptVisibleKey(int code) { return code > kLastMouseButtonCode && code < kVirtualKeyCount; }

// Rounded to the nearest integer and limited to 0..size - 1 (the limit first, so that no
// offset a script sets can overflow the conversion).
int RoundedWithin(float value, int size) {
  // The cast truncates, so adding 0.5 first rounds to nearest: 3.4 becomes 3.9 and then 3, and 3.5
  // becomes 4.
  float rounded = value + 0.5f;
  // Written negated so NaN also returns 0; -0.6 becomes -0.1 and also returns 0.
  if (!(rounded >= 0.0f)) return 0;
  // With size 640, a value of 1e10 is cut to 639 before the cast. A size of 0 limits to 0.
  return static_cast<int>(std::min(rounded, static_cast<float>(std::max(size - 1, 0))));
}

}  // namespace

InputState& TheInput() {
  // Created on first use and shared by every caller.
  static InputState input;
  return input;
}

void UpdateMouse() {
  InputState& input = TheInput();
  if (!input.input_enabled) return;
  UpdateMouseState(input.mouse, TheRawInput(), g_config.full_screen);
}

void UpdateKeyboard() {
  InputState& input = TheInput();
  if (!input.input_enabled) {
    // Text typed while input is off is never delivered, like keys pressed and released then.
    TheRawInput().replayed_text.clear();
    return;
  }
  UpdateKeyboardState(input.keyboard, TheRawInput(), TheClock().NowMilliseconds());
}

void ResetInput() {
  InputState& input = TheInput();
  ClearKeyboardState(input.keyboard);
  ClearMouseState(input.mouse);
}

void ResetInputForFocusChange(bool regained) {
  ResetInput();
  // Must follow ResetInput, which clears the blocking flag.
  TheInput().mouse.block_until_released = regained;
}

void MouseMovedTo(int client_x, int client_y) {
  InputState& input = TheInput();
  MoveMouse(input.mouse, input.view, client_x, client_y);
}

void MouseWheelNotch(bool up) {
  InputState& input = TheInput();
  if (!input.input_enabled) return;
  TurnMouseWheel(input.mouse, up);
}

void SetMouseViewMapping(float scale_x, float scale_y, float offset_x, float offset_y,
                         int logical_width, int logical_height) {
  // For example, a scale of 0, a negative scale, infinity or NaN each become 1. A non-finite
  // offset becomes 0.
  auto usable_scale = [](float scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0f; };
  auto usable_offset = [](float offset) { return std::isfinite(offset) ? offset : 0.0f; };
  ViewMapping& view = TheInput().view;
  view.scale_x = usable_scale(scale_x);
  view.scale_y = usable_scale(scale_y);
  view.offset_x = usable_offset(offset_x);
  view.offset_y = usable_offset(offset_y);
  // Keeping the sizes at least 1 keeps RoundedWithin's upper limit at 0 or more.
  view.logical_width = std::max(logical_width, 1);
  view.logical_height = std::max(logical_height, 1);
}

bool KeyStruck(int code) {
  return ScriptVisibleKey(code) && TheInput().keyboard.states[code] == kKeyStruck;
}

bool KeyStruckOrRepeated(int code) {
  if (!ScriptVisibleKey(code)) return false;
  std::int32_t state = TheInput().keyboard.states[code];
  return state == kKeyStruck || state == kKeyRepeat;
}

bool KeyDown(int code) {
  return ScriptVisibleKey(code) && IsKeyDown(TheInput().keyboard.states[code]);
}

const std::string& TypedCharacters() { return TheInput().keyboard.typed; }

int MouseGameX() {
  const InputState& input = TheInput();
  return RoundedWithin(input.mouse.x, input.view.logical_width);
}

int MouseGameY() {
  const InputState& input = TheInput();
  return RoundedWithin(input.mouse.y, input.view.logical_height);
}

void SetInputEnabled(bool enabled) {
  TheInput().input_enabled = enabled;
  // Clearing after the switch means no key or button state from before carries across it.
  ResetInput();
}

void SetHardwareCursor(bool hardware) {
  InputState& input = TheInput();
  // An unchanged setting does not call SetBlankCursor again.
  if (input.hardware_cursor == hardware) return;
  input.hardware_cursor = hardware;
  SetBlankCursor(!hardware);
}

}  // namespace quib
