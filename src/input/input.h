// The engine's input state: the key table, the typed characters and the mouse, updated once
// per frame from the platform's raw input, read by the frame loop, the scripts, the scene
// and the console.
#pragma once

#include <cstdint>
#include <string>

#include "input/keyboard_state.h"
#include "input/mouse_state.h"

namespace quib {

struct InputState {
  KeyboardState keyboard;
  MouseState mouse;
  ViewMapping view;
  bool input_enabled = true;
  bool hardware_cursor = true;        // the system arrow, else the blank cursor
  bool block_out_not_pressed = false;  // stored for scripts; nothing reads it
};

InputState& TheInput();

// The per-update polling, mouse first; nothing happens while input is disabled. Both read the
// platform's raw input; the keyboard also reads the time from TheClock().
void UpdateMouse();
void UpdateKeyboard();

// Clears the key states, key bytes, typed characters, every mouse button, click and release
// flag, both wheel countdowns and the blocking flag.
void ResetInput();
// Focus changes clear the same state; after regaining focus the buttons stay blocked until
// all are released, so the click that activated the window is not delivered.
void ResetInputForFocusChange(bool regained);

// Events of the message pump.
void MouseMovedTo(int client_x, int client_y);
void MouseWheelNotch(bool up);

// The renderer's view mapping for turning client pixels into game coordinates. A scale that
// is not above 0 counts as 1 and a logical size below 1 as 1, so a broken mapping cannot
// poison the position.
void SetMouseViewMapping(float scale_x, float scale_y, float offset_x, float offset_y,
                         int logical_width, int logical_height);

// Key states by code; codes 0 to 4 (the mouse buttons) and codes outside the table answer
// false.
bool KeyStruck(int code);
bool KeyStruckOrRepeated(int code);
bool KeyDown(int code);
const std::string& TypedCharacters();

// The mouse table of the scripts: the position rounded to the nearest integer within the
// logical size.
int MouseGameX();
int MouseGameY();

// Script settings.
void SetInputEnabled(bool enabled);
void SetHardwareCursor(bool hardware);

}  // namespace quib
