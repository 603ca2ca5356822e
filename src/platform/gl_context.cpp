/*
 * Keeps the main window's single OpenGL context in a file-level handle that only CreateGLContext
 * and DestroyGLContext change; the other functions forward to SDL for the window WindowHandle
 * returns.
 */
#include "platform/gl_context.h"

#include <SDL.h>

#include <cstring>

#include "platform/window.h"

namespace quib {
namespace {

SDL_GLContext g_context = nullptr;

}  // namespace

void SetGLContextAttributes(bool colour_16_bits) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  // 16-bit colour asks 5, 6 and 5 bits; otherwise 8 bits each, and never an alpha channel.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colour_16_bits ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colour_16_bits ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colour_16_bits ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
}

bool CreateGLContext(std::string& error_text) {
  if (g_context) return true;
  SDL_Window* window = WindowHandle();
  if (!window) {
    error_text = "there is no window";
    return false;
  }
  // Checked here so the failure gets a readable reason instead of SDL's.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
    error_text = "the window was not opened for OpenGL";
    return false;
  }
  g_context = SDL_GL_CreateContext(window);
  if (!g_context) {
    error_text = SDL_GetError();
    return false;
  }
  if (SDL_GL_MakeCurrent(window, g_context) != 0) {
    error_text = SDL_GetError();
    // Resetting the handle lets a later call try again instead of taking the early return.
    DestroyGLContext();
    return false;
  }
  return true;
}

void DestroyGLContext() {
  if (!g_context) return;
  // Unbound first only when it is the current context.
  if (SDL_GL_GetCurrentContext() == g_context) SDL_GL_MakeCurrent(WindowHandle(), nullptr);
  SDL_GL_DeleteContext(g_context);
  g_context = nullptr;
}

bool GLContextExists() { return g_context != nullptr; }

void* GLGetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

bool GLSetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void GLSwapBuffers() {
  if (SDL_Window* window = WindowHandle()) SDL_GL_SwapWindow(window);
}

bool GLSwapPresents() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // A null driver name counts as presenting.
  return !(driver && std::strcmp(driver, "offscreen") == 0);
}

void GLDrawableSize(int& width, int& height) {
  width = height = 0;
  if (SDL_Window* window = WindowHandle()) SDL_GL_GetDrawableSize(window, &width, &height);
}

}  // namespace quib
