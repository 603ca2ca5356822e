#include "platform/window.h"

#include <SDL.h>

#include "platform/gl_context.h"

namespace quib {
namespace {

struct WindowState {
  bool headless = false;
  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_Cursor* arrow_cursor = nullptr;
  SDL_Cursor* blank_cursor = nullptr;
  bool blank = false;
};

void ApplyCursor(WindowState& state) {
  if (!state.video_started) return;
  SDL_Cursor*& cursor = state.blank ? state.blank_cursor : state.arrow_cursor;
  if (!cursor) {
    if (state.blank) {
      // AND mask all ones, XOR mask all zeros: nothing is drawn.
      const Uint8 data[8] = {};
      const Uint8 mask[8] = {};
      cursor = SDL_CreateCursor(data, mask, 4, 4, 2, 2);
    } else {
      cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    }
  }
  if (cursor) SDL_SetCursor(cursor);
}

void FreeCursors(WindowState& state) {
  for (SDL_Cursor** cursor : {&state.arrow_cursor, &state.blank_cursor}) {
    if (*cursor) SDL_FreeCursor(*cursor);
    *cursor = nullptr;
  }
}

WindowState& State() {
  static WindowState state;
  return state;
}

}  // namespace

void SetHeadless(bool headless) { State().headless = headless; }
bool IsHeadless() { return State().headless; }

bool StartVideo(std::string& error_text) {
  WindowState& state = State();
  if (state.video_started) return true;
  if (state.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The close button is the engine's own decision (confirm_exit asks the script first), so
  // closing the window must not also post a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The software device presents through the video driver's own window framebuffer. A
  // framebuffer emulated with a GPU renderer would start an OpenGL context behind the engine's
  // back and recreate the window to get it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_text = SDL_GetError();
    return false;
  }
  state.video_started = true;
  return true;
}

void StopVideo() {
  WindowState& state = State();
  CloseWindow();
  FreeCursors(state);
  if (state.video_started) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    state.video_started = false;
  }
}

bool VideoStarted() { return State().video_started; }

bool OpenWindow(const WindowSettings& settings, std::string& error_text) {
  WindowState& state = State();
  if (!StartVideo(error_text)) return false;
  CloseWindow();
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (settings.opengl) flags |= SDL_WINDOW_OPENGL;
  if (settings.full_screen && !state.headless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // An OpenGL window only gets the flag here: the OpenGL back end creates and releases its
  // context (gl_context.h), with the attributes set by SetGLContextAttributes beforehand.
  state.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, settings.client_width,
                                  settings.client_height, flags);
  if (!state.window) {
    error_text = SDL_GetError();
    return false;
  }
  ApplyCursor(state);
  SDL_RaiseWindow(state.window);
  return true;
}

void CloseWindow() {
  WindowState& state = State();
  // A context the back end left behind goes before its window.
  DestroyGLContext();
  if (state.window) {
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
  }
}

bool WindowExists() { return State().window != nullptr; }
SDL_Window* WindowHandle() { return State().window; }

void MinimizeWindow() {
  if (State().window) SDL_MinimizeWindow(State().window);
}

void WindowClientSize(int& width, int& height) {
  width = height = 0;
  if (State().window) SDL_GetWindowSize(State().window, &width, &height);
}

bool ScreenSize(int& width, int& height) {
  SDL_DisplayMode mode;
  if (!State().video_started || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  width = mode.w;
  height = mode.h;
  return true;
}

void SetBlankCursor(bool blank) {
  WindowState& state = State();
  state.blank = blank;
  if (state.window) ApplyCursor(state);
}

bool SetWindowIcon(const std::uint8_t* rgba, int width, int height) {
  WindowState& state = State();
  if (!state.window || !rgba || width < 1 || height < 1) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(rgba), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_SetWindowIcon(state.window, surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace quib
