/*
 * Builds SDL events from replay records and pushes them into SDL's queue, keeping lazily created
 * state: a run-time registered type for typed text, a queue of pending texts and the last replayed
 * cursor position. Text travels apart from its event: PushReplayEvent queues the string only after
 * SDL accepts the event, and the pump, seeing the registered type, takes the oldest string with
 * TakeReplayedText, so texts pair with events in order.
 */
#include "platform/input_replay.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>

#include "platform/key_mapping.h"
#include "platform/window.h"

namespace quib {
namespace {

struct ReplayState {
  Uint32 text_event_type = 0;     // registered on first use
  std::deque<std::string> texts;  // replayed texts waiting in the queue, oldest first
  int cursor_x = 0;               // where the replayed cursor was last moved to
  int cursor_y = 0;
};

// Created on first call.
ReplayState& State() {
  static ReplayState state;
  return state;
}

Uint32 TextEventType() {
  ReplayState& state = State();
  if (state.text_event_type == 0) {
    Uint32 type = SDL_RegisterEvents(1);
    // SDL_RegisterEvents returns (Uint32)-1 when no user event numbers are left; the type then
    // stays 0, meaning none, and the next call tries again.
    if (type != static_cast<Uint32>(-1)) state.text_event_type = type;
  }
  return state.text_event_type;
}

// The distance between two positions, limited to the range of the event's field.
Sint32 Motion(int from, int to) {
  // Computed in 64 bits because the difference of two ints can overflow: from INT_MIN to INT_MAX
  // clamps to the Sint32 maximum.
  std::int64_t distance = static_cast<std::int64_t>(to) - from;
  return static_cast<Sint32>(std::clamp<std::int64_t>(distance, std::numeric_limits<Sint32>::min(),
                                                       std::numeric_limits<Sint32>::max()));
}

// 0 when there is no window.
Uint32 WindowId() { return WindowHandle() ? SDL_GetWindowID(WindowHandle()) : 0; }

Uint8 SdlButton(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return SDL_BUTTON_LEFT;
    case MouseButton::kRight:
      return SDL_BUTTON_RIGHT;
    case MouseButton::kMiddle:
      return SDL_BUTTON_MIDDLE;
  }
  // Any other value falls back to the left button.
  return SDL_BUTTON_LEFT;
}

void FillWindowEvent(SDL_Event& sdl, Uint8 window_event) {
  sdl.type = SDL_WINDOWEVENT;
  sdl.window.windowID = WindowId();
  sdl.window.event = window_event;
}

}  // namespace

bool PushReplayEvent(const ReplayEvent& event) {
  ReplayState& state = State();
  SDL_Event sdl;
  // Zeroed so fields no case sets, such as the timestamp, are 0.
  SDL_zero(sdl);
  switch (event.kind) {
    case ReplayEventKind::kMove:
      sdl.type = SDL_MOUSEMOTION;
      sdl.motion.windowID = WindowId();
      sdl.motion.xrel = Motion(state.cursor_x, event.x);
      sdl.motion.yrel = Motion(state.cursor_y, event.y);
      // Stored so the next move's offsets and later button events use this position: from (10, 20)
      // to (15, 18) gives xrel 5 and yrel -2.
      sdl.motion.x = state.cursor_x = event.x;
      sdl.motion.y = state.cursor_y = event.y;
      break;
    case ReplayEventKind::kButtonDown:
    case ReplayEventKind::kButtonUp: {
      bool down = event.kind == ReplayEventKind::kButtonDown;
      sdl.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      sdl.button.windowID = WindowId();
      sdl.button.button = SdlButton(event.button);
      sdl.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      // Every press counts as a single click.
      sdl.button.clicks = 1;
      sdl.button.x = state.cursor_x;
      sdl.button.y = state.cursor_y;
      break;
    }
    case ReplayEventKind::kWheelUp:
    case ReplayEventKind::kWheelDown:
      sdl.type = SDL_MOUSEWHEEL;
      sdl.wheel.windowID = WindowId();
      // Each replayed wheel event is exactly one notch.
      sdl.wheel.y = event.kind == ReplayEventKind::kWheelUp ? 1 : -1;
      sdl.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
      break;
    case ReplayEventKind::kKeyDown:
    case ReplayEventKind::kKeyUp: {
      int scancode = 0, keycode = 0;
      // A key with no SDL mapping is rejected before anything is pushed.
      if (!SdlKeyFromVirtualKey(event.key, scancode, keycode)) return false;
      bool down = event.kind == ReplayEventKind::kKeyDown;
      sdl.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      sdl.key.windowID = WindowId();
      sdl.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      sdl.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
      sdl.key.keysym.sym = keycode;
      break;
    }
    case ReplayEventKind::kText:
      sdl.type = TextEventType();
      // 0 means the type could not be registered.
      if (sdl.type == 0) return false;
      sdl.user.windowID = WindowId();
      break;
    case ReplayEventKind::kFocusLost:
      FillWindowEvent(sdl, SDL_WINDOWEVENT_FOCUS_LOST);
      break;
    case ReplayEventKind::kFocusGained:
      FillWindowEvent(sdl, SDL_WINDOWEVENT_FOCUS_GAINED);
      break;
    case ReplayEventKind::kClose:
      FillWindowEvent(sdl, SDL_WINDOWEVENT_CLOSE);
      break;
  }
  // SDL_PushEvent returns 1 on success, 0 when a filter dropped the event and a negative value on
  // error.
  if (SDL_PushEvent(&sdl) != 1) return false;
  // Queued only after SDL took the event, so no string waits without an event to carry it.
  if (event.kind == ReplayEventKind::kText) state.texts.push_back(event.text);
  return true;
}

bool IsReplayTextEvent(std::uint32_t type) {
  // The 0 test keeps an unregistered type from matching events of type 0.
  return State().text_event_type != 0 && type == State().text_event_type;
}

std::string TakeReplayedText() {
  ReplayState& state = State();
  // With no pending text the result is empty.
  if (state.texts.empty()) return std::string();
  std::string text = std::move(state.texts.front());
  state.texts.pop_front();
  return text;
}

}  // namespace quib
