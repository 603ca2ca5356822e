// The message pump: platform events the frame loop cares about.
//
// Keys and mouse buttons are not handed on: the pump records them in the raw input table
// (platform/raw_input.h), which the input state machine samples once per update.
#pragma once

#include <functional>

namespace quib {

enum class PlatformEventType {
  kQuit,          // the session is ending or the process was asked to stop
  kCloseButton,   // the window's close button
  kFocusGained,
  kFocusLost,
  kMinimized,
  kRestored,
  kMouseMoved,    // x, y: the cursor in client pixels (also stored in the raw input table)
  kWheelUp,       // one notch of the vertical wheel
  kWheelDown,
  kResized,       // x, y: the new client size (a window manager resized the window)
};

struct PlatformEvent {
  PlatformEventType type;
  int x = 0;
  int y = 0;
};

// Drains the event queue, recording keys, buttons and the cursor in the raw input table and
// handing each event the engine handles to handler. A termination signal (SIGTERM, SIGINT)
// is a quit event; apart from that, does nothing before the video subsystem has started.
void PumpEvents(const std::function<void(const PlatformEvent&)>& handler);

}  // namespace quib
