// Shows software-rendered frames in the main window with StretchDIBits; headless runs keep the
// last frame in memory instead.
#include <windows.h>

#include <cstring>

#include "diag/log.h"
#include "platform/window.h"
#include "platform/window_surface.h"

namespace quib {
namespace {

// The frame kept for headless runs. It is one static buffer, resized and overwritten by each
// present.
PresentedFrame& HeadlessFrame() {
  static PresentedFrame frame;
  return frame;
}

}  // namespace

const PresentedFrame& LastHeadlessFrame() { return HeadlessFrame(); }

bool PresentToWindowSurface(const uint8_t* bgra, int width, int height, int pitch) {
  // The pitch must be a whole number of pixels, because the bitmap width below is pitch / 4.
  if (!bgra || width <= 0 || height <= 0 || pitch < width * 4 || pitch % 4 != 0) return false;
  if (IsHeadless()) {
    PresentedFrame& frame = HeadlessFrame();
    frame.width = width;
    frame.height = height;
    // Rows are repacked without padding: a 100-pixel-wide frame with pitch 512 copies 400 bytes
    // from each 512-byte row.
    frame.bgra.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
      std::memcpy(frame.bgra.data() + size_t(y) * size_t(width) * 4, bgra + size_t(y) * size_t(pitch),
                  size_t(width) * 4);
    }
    return true;
  }
  HWND window = WindowHandle();
  if (!window) return false;
  int client_width = 0, client_height = 0;
  WindowClientSize(client_width, client_height);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  // Describing the bitmap as pitch / 4 pixels wide lets StretchDIBits step over padded rows. The
  // source rectangle of width pixels leaves the padding undrawn.
  info.bmiHeader.biWidth = pitch / 4;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(window);
  if (!dc) return false;
  // The frame is stretched over the whole client area, so a frame of another size is scaled. A
  // result of 0 lines means failure.
  int lines = StretchDIBits(dc, 0, 0, client_width, client_height, 0, 0, width, height, bgra, &info,
                            DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(window, dc);
  if (lines == 0) {
    // Logged once per process, so a failing window does not write to the log on every frame.
    static bool logged = false;
    if (!logged) LogPrintf("Window surface: cannot show the frame (error %lu)", GetLastError());
    logged = true;
    return false;
  }
  return true;
}

}  // namespace quib
