// The message pump: platform events the frame loop cares about.
#pragma once

#include <functional>

namespace quib {

enum class PlatformEvent {
  kQuit,          // the session is ending or the process was asked to stop
  kCloseButton,   // the window's close button
  kFocusGained,
  kFocusLost,
  kMinimized,
  kRestored,
};

// Drains the event queue, handing each event the engine handles to handler. Does nothing
// before the video subsystem has started.
void PumpEvents(const std::function<void(PlatformEvent)>& handler);

}  // namespace quib
