#include "platform/events.h"

#include <SDL.h>

#include "platform/window.h"

namespace quib {

void PumpEvents(const std::function<void(PlatformEvent)>& handler) {
  if (!VideoStarted()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        handler(PlatformEvent::kQuit);
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            handler(PlatformEvent::kCloseButton);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            handler(PlatformEvent::kFocusGained);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            handler(PlatformEvent::kFocusLost);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            handler(PlatformEvent::kMinimized);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            handler(PlatformEvent::kRestored);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace quib
