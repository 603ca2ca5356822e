// The renderer core on the Direct3D back end (the software device) for pixel tests: headless,
// no window needed. Design 64 x 48 in a 96 x 48 back buffer: scale 1, game area from x = 16.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/render.h"
#include "render/texture.h"
#include "support/log_capture.h"

namespace quib::test {

using Rgba = std::array<int, 4>;

inline constexpr int kD3DDesignWidth = 64;
inline constexpr int kD3DDesignHeight = 48;
inline constexpr int kD3DWindowWidth = 96;
inline constexpr int kD3DWindowHeight = 48;
inline constexpr int kD3DGameLeft = 16;

// The back buffer read through the back end (B, G, R, A bottom row first), by top-left pixel.
class ReadBackPixels {
 public:
  ReadBackPixels(int width, int height, std::vector<uint8_t> bgra) : width_(width), height_(height), bgra_(std::move(bgra)) {}
  Rgba at(int x, int y) const {
    const uint8_t* p = bgra_.data() + (size_t(height_ - 1 - y) * size_t(width_) + size_t(x)) * 4;
    return {p[2], p[1], p[0], p[3]};
  }

 private:
  int width_, height_;
  std::vector<uint8_t> bgra_;
};

// A fresh renderer state for the chosen back end, a back buffer of the given size and a design
// size (scale 1 when they match).
void ConfigureRenderer(bool opengl, int back_buffer_width, int back_buffer_height, int design_width,
                       int design_height);

class D3D9RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the renderer state for the Direct3D back end (zbuffer, tex_16bit as given) and
  // initialises it; the frame is not begun.
  static void StartD3D9(bool zbuffer = false, bool tex_16bit = false);
  static ReadBackPixels ReadBack();
  // A 32-bit blank texture showing rgba (filled through UpdateTextureRegion).
  Texture* MakeTexture(int width, int height, const std::vector<uint8_t>& rgba, bool has_alpha = true);
  static void FillTexture(Texture* texture, int width, int height, const std::vector<uint8_t>& rgba);
  Texture* Keep(Texture* texture);
  static void DrawWhole(const Texture* texture, float x, float y, float width, float height);

  std::unique_ptr<LogCapture> log_;
  std::vector<Texture*> textures_;
};

}  // namespace quib::test
