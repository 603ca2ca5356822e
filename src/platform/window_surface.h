// Shows a finished frame of B, G, R, A pixels (little-endian ARGB words) in the main window
// through its window surface, for the software device. In a headless run nothing is shown:
// the frame is kept in memory instead, where tests can look at it.
#pragma once

#include <cstdint>
#include <vector>

namespace quib {

// Copies the frame (rows `pitch` bytes apart, top row first) to the window and updates it.
// A frame of another size than the window is scaled. False when there is no window or SDL
// refuses (the reason is logged once).
bool PresentToWindowSurface(const uint8_t* bgra, int width, int height, int pitch);

// The last frame presented in a headless run, as tightly packed B, G, R, A rows; empty before
// the first.
struct PresentedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};
const PresentedFrame& LastHeadlessFrame();

}  // namespace quib
