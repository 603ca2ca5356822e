// The OpenGL context of the main window through WGL: a pixel format with the asked colour
// depth, 16 depth bits and double buffering; entry points from wglGetProcAddress, or from
// opengl32.dll for the OpenGL 1.1 functions it exports itself.
#include <windows.h>

#include "platform/gl_context.h"
#include "platform/win32/win32_window_internal.h"
#include "platform/window.h"

namespace quib {
namespace {

struct GLState {
  bool colour_16_bits = false;
  HDC dc = nullptr;
  HGLRC context = nullptr;
};

GLState& State() {
  static GLState state;
  return state;
}

}  // namespace

void SetGLContextAttributes(bool colour_16_bits) { State().colour_16_bits = colour_16_bits; }

bool CreateGLContext(std::string& error_text) {
  GLState& state = State();
  if (state.context) return true;
  HWND window = WindowHandle();
  if (!window) {
    error_text = "there is no window";
    return false;
  }
  if (!TheWin32Window().opengl) {
    error_text = "the window was not opened for OpenGL";
    return false;
  }
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof(format);
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = static_cast<BYTE>(state.colour_16_bits ? 16 : 32);
  format.cDepthBits = 16;
  format.iLayerType = PFD_MAIN_PLANE;
  int chosen = dc ? ChoosePixelFormat(dc, &format) : 0;
  if (!chosen || !SetPixelFormat(dc, chosen, &format)) {
    error_text = "no pixel format (error " + std::to_string(GetLastError()) + ")";
    if (dc) ReleaseDC(window, dc);
    return false;
  }
  HGLRC context = wglCreateContext(dc);
  if (!context || !wglMakeCurrent(dc, context)) {
    error_text = "wglCreateContext failed (error " + std::to_string(GetLastError()) + ")";
    if (context) wglDeleteContext(context);
    ReleaseDC(window, dc);
    return false;
  }
  state.dc = dc;
  state.context = context;
  return true;
}

void DestroyGLContext() {
  GLState& state = State();
  if (!state.context) return;
  if (wglGetCurrentContext() == state.context) wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(state.context);
  if (state.dc) ReleaseDC(WindowHandle(), state.dc);
  state.context = nullptr;
  state.dc = nullptr;
}

bool GLContextExists() { return State().context != nullptr; }

void* GLGetProcAddress(const char* name) {
  PROC address = wglGetProcAddress(name);
  // Some drivers answer small numbers or -1 instead of null for functions they lack.
  auto value = reinterpret_cast<INT_PTR>(address);
  if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
    static HMODULE library = LoadLibraryW(L"opengl32.dll");
    address = library ? GetProcAddress(library, name) : nullptr;
  }
  return reinterpret_cast<void*>(address);
}

bool GLSetSwapInterval(int interval) {
  using SwapIntervalFunction = BOOL(WINAPI*)(int);
  auto swap_interval = reinterpret_cast<SwapIntervalFunction>(GLGetProcAddress("wglSwapIntervalEXT"));
  return swap_interval && swap_interval(interval);
}

void GLSwapBuffers() {
  if (State().dc) SwapBuffers(State().dc);
}

// A hidden window still has a real drawable: swapping ends the frame in the driver.
bool GLSwapPresents() { return true; }

void GLDrawableSize(int& width, int& height) { WindowClientSize(width, height); }

}  // namespace quib
