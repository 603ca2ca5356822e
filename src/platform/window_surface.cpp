/*
 * Presents software-rendered frames. In a headless run, PresentToWindowSurface copies the frame
 * into a static buffer that LastHeadlessFrame returns. Otherwise it wraps the frame as an SDL
 * surface, blits it onto the window's surface and updates the window. Each headless present
 * replaces the previous copy, so LastHeadlessFrame returns the newest one. Failures are reported
 * through LogOnce, which uses one flag for all its messages.
 */
#include "platform/window_surface.h"

#include <SDL.h>

#include <cstring>

#include "diag/log.h"
#include "platform/window.h"

namespace quib {
namespace {

PresentedFrame& HeadlessFrame() {
  static PresentedFrame frame;
  return frame;
}

// One flag covers every message, so only the first failure of any kind is logged, with SDL's error
// text.
void LogOnce(const char* what) {
  static bool logged = false;
  if (logged) return;
  logged = true;
  LogPrintf("Window surface: %s: %s", what, SDL_GetError());
}

}  // namespace

const PresentedFrame& LastHeadlessFrame() { return HeadlessFrame(); }

bool PresentToWindowSurface(const uint8_t* bgra, int width, int height, int pitch) {
  // The pitch only needs to cover width * 4 bytes; SDL takes it as the row stride.
  if (!bgra || width <= 0 || height <= 0 || pitch < width * 4) return false;
  if (IsHeadless()) {
    PresentedFrame& frame = HeadlessFrame();
    frame.width = width;
    frame.height = height;
    frame.bgra.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
      std::memcpy(frame.bgra.data() + size_t(y) * size_t(width) * 4, bgra + size_t(y) * size_t(pitch),
                  size_t(width) * 4);
    }
    return true;
  }
  SDL_Window* window = WindowHandle();
  if (!window) return false;
  // The window surface belongs to SDL, so it is not freed here.
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) {
    LogOnce("no window surface");
    return false;
  }
  // The frame as an SDL surface without copying; SDL converts and scales as needed.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bgra), width, height, 32,
                                                           pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!source) {
    LogOnce("cannot wrap the frame");
    return false;
  }
  // With blending off, the blit copies the pixels as they are instead of mixing them with what the
  // window already shows.
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  // Equal sizes use a plain blit. Any difference, such as a 640 x 480 frame in a 1280 x 960
  // window, uses SDL_BlitScaled to fill the whole surface.
  int result = (target->w == width && target->h == height) ? SDL_BlitSurface(source, nullptr, target, nullptr)
                                                           : SDL_BlitScaled(source, nullptr, target, nullptr);
  // The wrapper is freed before the result is checked; it never owned the pixels.
  SDL_FreeSurface(source);
  if (result != 0 || SDL_UpdateWindowSurface(window) != 0) {
    LogOnce("cannot show the frame");
    return false;
  }
  return true;
}

}  // namespace quib
