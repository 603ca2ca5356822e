// The same renderer calls through both back ends: identical pixels for integer-aligned
// geometry at scale 1, close agreement elsewhere. The OpenGL half runs on SDL's offscreen
// driver; the tests skip where no such context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d3d9_test_support.h"
#include "render/opengl/opengl_test_support.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/render_backend.h"
#include "render/render_test_support.h"
#include "render/texture.h"
#include "support/log_capture.h"

namespace quib::test {
namespace {

constexpr int kWidth = 128, kHeight = 96;

struct Frame {
  bool ok = false;
  std::string why;
  std::vector<uint8_t> bgra;  // bottom row first
  int at(int x, int y, int channel) const {
    return bgra[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4 + size_t(channel)];
  }
};

// Runs draw in one frame of a fresh renderer on the chosen back end and reads the frame back.
Frame RenderWith(bool opengl, const std::function<void()>& draw) {
  Frame frame;
  LogCapture log;
  // What the OpenGL driver allocates is its own (see DriverAllocationsUnchecked).
  std::unique_ptr<DriverAllocationsUnchecked> driver;
  if (opengl) driver = std::make_unique<DriverAllocationsUnchecked>();
  ConfigureRenderer(opengl, kWidth, kHeight, kWidth, kHeight);
  WindowSettings settings;
  settings.title = "quib differential test";
  settings.client_width = kWidth;
  settings.client_height = kHeight;
  settings.opengl = opengl;
  if (opengl && !OpenWindow(settings, frame.why)) return frame;
  try {
    InitRenderer();
  } catch (const ErrorException&) {
    frame.why = "no renderer: " + log.text();
    DestroyRenderBackend();
    CloseWindow();
    return frame;
  }
  AllocateBatchLayers(1);
  if (BeginFrameRendering()) {
    draw();
    FlushBatches(kAllBatchLayers);
    frame.bgra.resize(size_t(kWidth) * kHeight * 4);
    frame.ok = TheRenderBackend()->readBackBuffer(0, 0, kWidth, kHeight, frame.bgra.data());
    EndFrameRendering();
  }
  ReleaseAllTextures();
  ReleaseBatchLayers();
  DestroyRenderBackend();
  CloseWindow();
  TheRenderer() = RendererState();
  return frame;
}

class BackendDifferentialTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetHeadless(true);
  }
  static void TearDownTestSuite() { StopVideo(); }

  void SetUp() override {
    // A 32x32 sprite with soft alpha and distinct texels, loaded from a file by both.
    Picture picture(32, 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        uint8_t* p = picture.at(x, y);
        p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 8), p[2] = uint8_t((x ^ y) * 8);
        p[3] = uint8_t(x < 16 ? 255 : (y * 8) | 7);
      }
    }
    WritePng(folder_ / "sprite.png", picture, 4);
    // Smooth gradients for the rotated scene.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        uint8_t* p = picture.at(x, y);
        p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 8), p[2] = 128, p[3] = uint8_t(160 + x * 2);
      }
    }
    WritePng(folder_ / "smooth.png", picture, 4);
  }

  // Both frames, or a skip when OpenGL cannot run here.
  void renderBoth(const std::function<void()>& draw, Frame& d3d, Frame& gl) {
    d3d = RenderWith(false, draw);
    ASSERT_TRUE(d3d.ok) << d3d.why;
    gl = RenderWith(true, draw);
    if (!gl.ok) GTEST_SKIP() << "OpenGL not available: " << gl.why;
  }

  GameFolder folder_;
};

void DrawSprites(bool rotated) {
  Texture* t = LoadTexture(rotated ? "smooth" : "sprite");
  const float boxes[3][3] = {{0.2f, 0.4f, 0.6f}, {0.9f, 0.1f, 0.3f}, {0.5f, 0.5f, 0.1f}};
  for (int i = 0; i < 3; ++i) DrawBox(float(i * 40), 0, 0, 40, 96, 0, 1, 1, boxes[i]);
  const BlendMode modes[] = {BlendMode::kAlpha, BlendMode::kAdd, BlendMode::kSum, BlendMode::kMax, BlendMode::kNone};
  for (int i = 0; i < 5; ++i) {
    SetBlendMode(modes[i]);
    float x = float(4 + (i % 3) * 40), y = float(4 + (i / 3) * 44);
    if (rotated) {
      DrawImage(x + 16, y + 16, 0, 32, 32, 0, 0, 1, 1, t, 25.0f + i * 10, 0.8f, 1.1f, 0.9f, nullptr, 16, 16, 0, 0, 0, 0);
    } else {
      DrawImage(x, y, 0, 32, 32, 0, 0, 1, 1, t, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
    }
  }
  ReleaseTexture(t);
}

TEST_F(BackendDifferentialTest, IntegerAlignedSpritesGiveIdenticalPixels) {
  Frame d3d, gl;
  renderBoth([] { DrawSprites(false); }, d3d, gl);
  if (IsSkipped()) return;
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (d3d.at(x, y, c) != gl.at(x, y, c)) {
          if (++differing <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << d3d.at(x, y, c) << " vs " << gl.at(x, y, c);
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// Rotated, scaled, translucent sprites. The devices take pixel centres half a pixel apart
// (integers against half-integers) and the core's half-texel offset only makes up for that
// where texels map 1:1, so elsewhere each pixel samples up to half a texel away: on these
// gradients (8 levels per texel) every channel agrees within 6, except along the edges, where
// coverage may differ by a pixel: at most the outline pixels of the five sprites (35 x 29
// each: 128 outline pixels).
TEST_F(BackendDifferentialTest, RotatedSpritesAgreeWithinTolerance) {
  Frame d3d, gl;
  renderBoth([] { DrawSprites(true); }, d3d, gl);
  if (IsSkipped()) return;
  int off = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(d3d.at(x, y, c) - gl.at(x, y, c)));
      if (worst > 6) ++off;
    }
  }
  EXPECT_LE(off, 5 * 128) << off << " pixels differ by more than 6";
}

}  // namespace
}  // namespace quib::test
