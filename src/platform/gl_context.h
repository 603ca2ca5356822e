// The OpenGL context of the main window: an SDL2 compatibility-profile context (fixed-function
// OpenGL 1.x plus extensions), its entry points, swap interval and buffer swap. Entry points
// are looked up at run time, so nothing links the system OpenGL library directly.
#pragma once

#include <string>

namespace quib {

// Frame-buffer format asked for: 16 or 32 colour bits, always 16 depth bits, double buffered.
// Takes effect for windows opened (and contexts created) afterwards.
void SetGLContextAttributes(bool colour_16_bits);

// Creates the context on the main window, which must have been opened for OpenGL, and makes
// it current. A context that exists already is kept. On failure error_text says why and no
// context is left behind.
bool CreateGLContext(std::string& error_text);
// Releases the context (it stops being current first). Nothing happens without one.
void DestroyGLContext();
bool GLContextExists();

// An OpenGL entry point by name, core or extension; null when the driver has none. Valid for
// the context that is current when it is asked.
void* GLGetProcAddress(const char* name);

// Asks for a swap interval (0 presents at once, 1 waits for vertical sync). A driver that
// refuses is not an error: the result only says whether it was taken.
bool GLSetSwapInterval(int interval);

// Shows the back buffer of the main window.
void GLSwapBuffers();
// Whether GLSwapBuffers shows a frame. Not on the headless (offscreen) video driver, whose
// window is an off-screen surface: swapping it does nothing, so it neither ends the frame in
// the driver nor holds the engine back until the driver has caught up.
bool GLSwapPresents();

// The main window's drawable size in pixels (0 x 0 without a window).
void GLDrawableSize(int& width, int& height);

}  // namespace quib
