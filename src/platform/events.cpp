/*
 * Translates SDL's event queue into engine events: PumpEvents polls every queued event, routes
 * window events through HandleWindowEvent and motion through MoveCursor, and writes key and button
 * state into the shared raw input table with SetRawKey instead of passing it to the handler.
 * Replayed text uses a type registered at run time, which cannot be a case label, so it is
 * recognised in the default branch.
 */
#include "platform/events.h"

#include <SDL.h>

#include "platform/input_replay.h"
#include "platform/key_mapping.h"
#include "platform/raw_input.h"
#include "platform/termination_signal.h"
#include "platform/window.h"

namespace quib {
namespace {

// Maps SDL mouse buttons to the virtual keys of the raw input table; the two extra buttons become
// keys 5 and 6, and any other button 0.
int ButtonKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return kKeyLeftButton;
    case SDL_BUTTON_RIGHT:
      return kKeyRightButton;
    case SDL_BUTTON_MIDDLE:
      return kKeyMiddleButton;
    case SDL_BUTTON_X1:
      return 5;
    case SDL_BUTTON_X2:
      return 6;
    default:
      return 0;
  }
}

void MoveCursor(int x, int y, const std::function<void(const PlatformEvent&)>& handler) {
  RawInput& raw = TheRawInput();
  raw.cursor_x = x;
  raw.cursor_y = y;
  int width = 0, height = 0;
  // Queried on each move so a resized window counts; with an 800-pixel-wide client, x 800 is still
  // inside and 801 is not.
  WindowClientSize(width, height);
  // The client rectangle with its edges.
  raw.cursor_inside = x >= 0 && y >= 0 && x <= width && y <= height;
  handler({PlatformEventType::kMouseMoved, x, y});
}

void HandleWindowEvent(const SDL_WindowEvent& window,
                       const std::function<void(const PlatformEvent&)>& handler) {
  switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      handler({PlatformEventType::kCloseButton});
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      TheRawInput().keyboard_focus = true;
      handler({PlatformEventType::kFocusGained});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Keys released while another window has the keyboard send no event here.
      LoseRawKeyboardFocus();
      handler({PlatformEventType::kFocusLost});
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      handler({PlatformEventType::kMinimized});
      break;
    case SDL_WINDOWEVENT_RESTORED:
      handler({PlatformEventType::kRestored});
      break;
    // Enter and leave only update the flag; the handler never sees them.
    case SDL_WINDOWEVENT_ENTER:
      TheRawInput().cursor_inside = true;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      TheRawInput().cursor_inside = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      handler({PlatformEventType::kResized, window.data1, window.data2});
      break;
    default:
      break;
  }
}

}  // namespace

void PumpEvents(const std::function<void(const PlatformEvent&)>& handler) {
  // Checked before the video test, so a signal ends the session even when no window was ever
  // opened.
  if (TerminationRequested()) handler({PlatformEventType::kQuit});
  if (!VideoStarted()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        handler({PlatformEventType::kQuit});
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window, handler);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        SetRawKey(VirtualKeyFromSdlKey(event.key.keysym.scancode, event.key.keysym.sym),
                  event.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        SetRawKey(ButtonKey(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_MOUSEMOTION:
        MoveCursor(event.motion.x, event.motion.y, handler);
        break;
      case SDL_MOUSEWHEEL: {
        // Only the vertical wheel counts: a sideways scroll is no notch.
        int notches = event.wheel.y;
        // A flipped wheel is turned back so upward scrolling always means kWheelUp; a single event
        // moving several notches still yields just one handler call.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches > 0) handler({PlatformEventType::kWheelUp});
        if (notches < 0) handler({PlatformEventType::kWheelDown});
        break;
      }
      default:
        if (IsReplayTextEvent(event.type)) {
          // The text is taken even without keyboard focus and then dropped, so queued strings stay
          // paired with the events that carry them.
          std::string text = TakeReplayedText();
          if (TheRawInput().keyboard_focus) TheRawInput().replayed_text += text;
        }
        break;
    }
  }
}

}  // namespace quib
