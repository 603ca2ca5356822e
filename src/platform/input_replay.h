// Replayed input (the --input option of the automation mode): synthetic events that enter
// the same event queue as real ones, so the pump and the input state machine treat them
// exactly like the user's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/raw_input.h"

namespace quib {

enum class ReplayEventKind {
  kMove,        // x, y: client pixels
  kButtonDown,  // button
  kButtonUp,
  kWheelUp,
  kWheelDown,
  kKeyDown,     // key: virtual key
  kKeyUp,
  kText,        // text: typed characters
  kFocusLost,
  kFocusGained,
  kClose,       // the window's close button
};

struct ReplayEvent {
  int pass = 0;  // the pass of the frame loop (from 1) before whose pump the event enters
  ReplayEventKind kind = ReplayEventKind::kMove;
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::kLeft;
  int key = 0;
  std::string text;
};

// Puts the event into the platform's event queue (the video subsystem must be running).
// False when the queue refused it or the key has no keyboard key.
bool PushReplayEvent(const ReplayEvent& event);

// For the pump: whether an event type carries replayed text, and the oldest such text.
bool IsReplayTextEvent(std::uint32_t type);
std::string TakeReplayedText();

}  // namespace quib
