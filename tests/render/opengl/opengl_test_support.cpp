/*
 * Implements the fixture for pixel tests on a real OpenGL context. Once per suite, SetUpTestSuite
 * opens a hidden offscreen window and initialises the renderer on it; if either step fails, it
 * records a skip reason instead. Each test's SetUp opens a frame, and TearDown closes it and
 * releases the registered textures. The availability flag and skip reason are static, so every
 * test in the suite shares them.
 */
#include "opengl_test_support.h"

#include <cstdlib>

#include "diag/log.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/texture.h"
#include "support/log_capture.h"

// LeakSanitizer's switches, present only in a sanitizer build.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace quib::test {

DriverAllocationsUnchecked::DriverAllocationsUnchecked() {
  // Without the sanitizer runtime, the weak declarations resolve to null, so each call is guarded.
  if (__lsan_disable) __lsan_disable();
}

DriverAllocationsUnchecked::~DriverAllocationsUnchecked() {
  if (__lsan_enable) __lsan_enable();
}

bool OpenGLRenderTest::available_ = false;
std::string OpenGLRenderTest::skip_reason_;

void OpenGLRenderTest::SetUpTestSuite() {
  available_ = false;
  // The SDL driver is chosen through the environment, so it has to be set before the window opens.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SetHeadless(true);
  SetGLContextAttributes(false);
  WindowSettings settings;
  settings.title = "quib OpenGL test";
  settings.client_width = kWindowWidth;
  settings.client_height = kWindowHeight;
  settings.opengl = true;
  // The guard lives until the function returns, so window creation, InitRenderer and the warm-up
  // draw all run with leak checking off.
  DriverAllocationsUnchecked driver;
  std::string error;
  if (!OpenWindow(settings, error)) {
    skip_reason_ = "no offscreen OpenGL window on this machine: " + error;
    return;
  }
  RendererState& r = TheRenderer();
  r.use_opengl = true;
  r.design_width = kDesignWidth;
  r.design_height = kDesignHeight;
  WindowClientSize(r.back_buffer_width, r.back_buffer_height);
  r.aspect_ratio_correction = true;
  r.tex_16bit = false;
  r.tex_force_power_of_2 = true;
  r.zbuffer = false;
  LogCapture log;
  try {
    InitRenderer();
  } catch (const ErrorException&) {
    // InitRenderer reports through the log and then throws. The captured log text becomes the skip
    // reason, and the partly built back end and the window are torn down.
    skip_reason_ = "no offscreen OpenGL context on this machine: " + log.text();
    DestroyRenderBackend();
    CloseWindow();
    return;
  }
  WarmUpDriver();
  available_ = true;
}

void OpenGLRenderTest::WarmUpDriver() {
  const float white[3] = {1, 1, 1};
  if (!BeginFrameRendering()) return;
  DrawBox(0, 0, 0, 1, 1, 0, 1, 1, white);
  EndFrameRendering();
}

void OpenGLRenderTest::TearDownTestSuite() {
  // Only a fully initialised renderer has a back end to destroy; the window and video are closed
  // either way.
  if (available_) DestroyRenderBackend();
  CloseWindow();
  StopVideo();
  available_ = false;
}

void OpenGLRenderTest::SetUp() {
  if (!available_) GTEST_SKIP() << skip_reason_;
  // Catches a back buffer whose size differs from the window size that every read-back assumes.
  ASSERT_EQ(TheRenderer().back_buffer_width, kWindowWidth);
  ASSERT_TRUE(BeginFrameRendering());
}

void OpenGLRenderTest::TearDown() {
  if (!available_) return;
  EndFrameRendering();
  for (Texture* texture : textures_) ReleaseTexture(texture);
  CollectTextures();
  textures_.clear();
}

BackBuffer OpenGLRenderTest::ReadBack() {
  // Queued quads reach the back buffer only when flushed, so reading before the flush would miss
  // them.
  FlushBatches(kAllBatchLayers);
  std::vector<uint8_t> pixels(static_cast<size_t>(kWindowWidth) * kWindowHeight * 4);
  EXPECT_TRUE(TheRenderBackend()->readBackBuffer(0, 0, kWindowWidth, kWindowHeight, pixels.data()));
  return BackBuffer(kWindowWidth, kWindowHeight, std::move(pixels));
}

Texture* OpenGLRenderTest::MakeTexture(int width, int height, const std::vector<uint8_t>& rgba) {
  Texture* texture = CreateBlankTexture(width, height, 0, 0, true, false, false, false, false);
  EXPECT_NE(texture, nullptr);
  if (!texture) return nullptr;
  textures_.push_back(texture);
  UpdateTextureRegion(texture, rgba.data(), 0, 0, width, height, RegionFormat::kRGBA);
  return texture;
}

Texture* OpenGLRenderTest::Keep(Texture* texture) {
  if (texture) textures_.push_back(texture);
  return texture;
}

void OpenGLRenderTest::DrawWhole(const Texture* texture, float x, float y, float width,
                                 float height) {
  DrawImage(x, y, 0, width, height, 0, 0, 1, 1, texture, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
}

}  // namespace quib::test
