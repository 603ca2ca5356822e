// A real OpenGL renderer for pixel tests: a hidden window on SDL's offscreen driver (EGL on
// Mesa's software rasteriser), the renderer core on the OpenGL back end, and a read-back of
// the back buffer. Tests skip, saying why, on a machine where no such context can be made.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quib {

struct Texture;

namespace test {

using Rgb = std::array<int, 3>;

// The back buffer as read through the back end, pixel (x, y) from the top-left.
class BackBuffer {
 public:
  BackBuffer(int width, int height, std::vector<uint8_t> bgra_bottom_up)
      : width_(width), height_(height), bgra_(std::move(bgra_bottom_up)) {}
  Rgb at(int x, int y) const {
    const uint8_t* p = bgra_.data() + (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
    return {p[2], p[1], p[0]};
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> bgra_;
};

// The OpenGL driver keeps allocations made while a context is created, and while the first
// draw on it builds its pipeline, until it is unloaded with the window; LeakSanitizer then
// reports them with no module left to name. They are the driver's, not the engine's: while an
// object of this class lives, new allocations are not checked for leaks (nothing happens in a
// build without the sanitizer).
class DriverAllocationsUnchecked {
 public:
  DriverAllocationsUnchecked();
  ~DriverAllocationsUnchecked();
  DriverAllocationsUnchecked(const DriverAllocationsUnchecked&) = delete;
  DriverAllocationsUnchecked& operator=(const DriverAllocationsUnchecked&) = delete;
};

// Design size 64 x 48 in a 96 x 48 window: scale 1, the game area starts at x = 16.
inline constexpr int kDesignWidth = 64;
inline constexpr int kDesignHeight = 48;
inline constexpr int kWindowWidth = 96;
inline constexpr int kWindowHeight = 48;
inline constexpr int kGameLeft = 16;

class OpenGLRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Skips the test without a context; otherwise opens a frame (clear, begin, alpha blending).
  void SetUp() override;
  // Ends the frame and destroys the textures the test made.
  void TearDown() override;

  // A first frame with one draw on a new context, so that the driver builds its pipeline
  // (under DriverAllocationsUnchecked).
  static void WarmUpDriver();
  // Flushes the queued quads and reads the whole back buffer.
  static BackBuffer ReadBack();
  // A w x h texture (32-bit, alpha) holding rgba (w * h * 4 bytes, rows top to bottom).
  Texture* MakeTexture(int width, int height, const std::vector<uint8_t>& rgba);
  // Draws the texture 1:1 with its top-left corner at design (x, y).
  static void DrawWhole(const Texture* texture, float x, float y, float width, float height);
  // Keeps a loaded texture for release at the end of the test.
  Texture* Keep(Texture* texture);

 private:
  static bool available_;
  static std::string skip_reason_;
  std::vector<Texture*> textures_;
};

}  // namespace test
}  // namespace quib
