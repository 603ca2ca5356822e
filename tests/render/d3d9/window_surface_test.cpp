// Presenting the software device's frames: the window surface path on SDL's offscreen driver
// and the headless path that keeps the frame in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/window_surface.h"
#include "render/opengl/opengl_test_support.h"

namespace quib {
namespace {

// A 3 x 2 frame with rows 16 bytes apart (4 bytes of padding per row).
std::vector<uint8_t> PaddedFrame() {
  std::vector<uint8_t> bytes(32, 0xEE);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = &bytes[size_t(y * 16 + x * 4)];
      p[0] = uint8_t(10 * x), p[1] = uint8_t(20 * y), p[2] = 200, p[3] = 255;
    }
  }
  return bytes;
}

TEST(WindowSurfaceTest, HeadlessRunsKeepTheFrameRowsByThePitch) {
  SetHeadless(true);
  std::vector<uint8_t> frame = PaddedFrame();
  ASSERT_TRUE(PresentToWindowSurface(frame.data(), 3, 2, 16));
  const PresentedFrame& kept = LastHeadlessFrame();
  ASSERT_EQ(kept.width, 3);
  ASSERT_EQ(kept.height, 2);
  ASSERT_EQ(kept.bgra.size(), 24u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = &kept.bgra[size_t((y * 3 + x) * 4)];
      EXPECT_EQ(p[0], 10 * x);
      EXPECT_EQ(p[1], 20 * y);
      EXPECT_EQ(p[2], 200);
    }
  }
  // A pitch shorter than a row is refused.
  EXPECT_FALSE(PresentToWindowSurface(frame.data(), 3, 2, 8));
}

TEST(WindowSurfaceTest, FramesGoToTheWindowSurfaceScaledWhenSizesDiffer) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SetHeadless(false);
  std::vector<uint8_t> frame = PaddedFrame();
  EXPECT_FALSE(PresentToWindowSurface(frame.data(), 3, 2, 16));  // no window yet
  // The video driver keeps allocations of its own until it is unloaded.
  test::DriverAllocationsUnchecked driver;
  WindowSettings settings;
  settings.title = "quib window surface test";
  settings.client_width = 3;
  settings.client_height = 2;
  std::string error;
  if (!OpenWindow(settings, error)) GTEST_SKIP() << "no offscreen window: " << error;
  EXPECT_TRUE(PresentToWindowSurface(frame.data(), 3, 2, 16));
  std::vector<uint8_t> big(size_t(6 * 4 * 4), 0x80);
  EXPECT_TRUE(PresentToWindowSurface(big.data(), 6, 4, 24));
  CloseWindow();
  StopVideo();
  SetHeadless(true);
}

}  // namespace
}  // namespace quib
