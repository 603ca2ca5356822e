// The frame sequence, state operations, render targets and back-end set-up as the back end
// sees them.
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "diag/log.h"
#include "render/render.h"
#include "render/texture.h"
#include "render_test_support.h"
#include "support/log_capture.h"

namespace quib::test {
namespace {

class RenderFrameTest : public RendererTest {};

// BeginFrameRendering resets draw_calls from 9 to 0. The recorded calls show the order: clear,
// projection, scene start, blending state, one draw, scene end, present.
TEST_F(RenderFrameTest, FrameSequenceClearsOpensBlendsFlushesAndCloses) {
  StartRenderer(BackendKind::kD3D9);
  TheRenderer().draw_calls = 9;
  ASSERT_TRUE(BeginFrameRendering());
  EXPECT_EQ(TheRenderer().draw_calls, 0);
  AllocateBatchLayers(1);
  DrawBox(0, 0, 0, 10, 10, 0, 1, 1, nullptr);
  EndFrameRendering();
  EXPECT_TRUE(PresentFrame());
  const std::vector<std::string> expected = {
      "clear 00000000", "projection", "beginScene", "blendFactors 5 6", "blend 1",
      "blendEquation 1", "address 3", "draw 4 6", "endScene", "present"};
  EXPECT_EQ(backend().calls, expected);
}

// OpenGL clears depth even when zbuffer is not set, while D3D9 clears it only once zbuffer is
// true.
TEST_F(RenderFrameTest, DepthIsClearedOnOpenGLAlwaysAndOnD3D9WithTheZBuffer) {
  StartRenderer(BackendKind::kOpenGL);
  ClearBackBuffer();
  EXPECT_EQ(backend().calls.back(), "clear 00000000 depth");
  DestroyRenderBackend();
  StartRenderer(BackendKind::kD3D9);
  TheRenderer().zbuffer = true;
  ClearBackBuffer();
  EXPECT_EQ(backend().calls.back(), "clear 00000000 depth");
}

// A failing beginScene makes the frame return false with no scene open. A lost-device present sets
// the global g_process.device_lost, which is reset at the end because the flag outlives the test.
TEST_F(RenderFrameTest, ALostDeviceSkipsTheFrameAndAsksForRecreation) {
  StartRenderer(BackendKind::kD3D9);
  backend().fail_begin_scene = true;
  EXPECT_FALSE(BeginFrameRendering());
  EXPECT_FALSE(TheRenderer().in_scene);
  g_process.device_lost = false;
  backend().present_result = PresentResult::kDeviceLost;
  EXPECT_FALSE(PresentFrame());
  EXPECT_TRUE(g_process.device_lost);
  g_process.device_lost = false;
}

struct BlendCase {
  BlendMode mode;
  std::vector<std::string> calls;
};

TEST_F(RenderFrameTest, StateOperationsReachTheBackEnd) {
  StartRenderer(BackendKind::kD3D9);
  const BlendCase cases[] = {
      {BlendMode::kNone, {"blendFactors 2 1", "blend 0", "blendEquation 1"}},
      {BlendMode::kAlpha, {"blendFactors 5 6", "blend 1", "blendEquation 1"}},
      {BlendMode::kAdd, {"blendFactors 5 2", "blend 1", "blendEquation 1"}},
      {BlendMode::kSum, {"blendFactors 2 2", "blend 1", "blendEquation 1"}},
      {BlendMode::kMax, {"blendFactors 2 2", "blend 1", "blendEquation 5"}},
  };
  // Each case clears the recording first, so only the calls of one SetBlendMode are compared; the
  // mode is printed on failure.
  for (const BlendCase& c : cases) {
    backend().clearRecording();
    SetBlendMode(c.mode);
    EXPECT_EQ(backend().calls, c.calls) << static_cast<int>(c.mode);
  }
  backend().clearRecording();
  // kBlendKeep is passed on as 2147483647 rather than being resolved to a factor.
  SetBlendFactors(kBlendKeep, kBlendDestColor);
  SetColorMask(true, false, true, false);
  // A reference value of 300 is clamped to 255.
  SetAlphaTest(4, 300);
  // A function number of 12 is out of range and is sent as 7.
  SetAlphaTest(12, 0);
  SetCullMode(kCullCounterClockwise);
  SetDepthTest(true);  // no depth buffer: nothing
  TheRenderer().zbuffer = true;
  SetDepthTest(true);
  const std::vector<std::string> expected = {
      "blendFactors 2147483647 9", "colorMask 1010", "alphaTest 4 255", "alphaTest 7 0",
      "cull 2", "depthTest 1"};
  EXPECT_EQ(backend().calls, expected);
}

TEST_F(RenderFrameTest, RenderTargetClosesAndReopensTheScene) {
  StartRenderer(BackendKind::kD3D9);
  Texture* target = CreateBlankTexture(100, 50, 0, 0, true, true, true, false, false);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->render_buffer, 0u);
  ASSERT_TRUE(BeginScene());
  backend().clearRecording();
  // Switching to the target ends the open scene first and then sets a projection for the target.
  // For a 100-wide target, x is shifted by -50, half its width.
  ASSERT_TRUE(BeginRenderToTexture(target, 0x80112233u));
  EXPECT_TRUE(TheRenderer().render_target_active);
  EXPECT_FALSE(TheRenderer().in_scene);
  EXPECT_FLOAT_EQ(TheRenderer().shift_x, -50);
  // Ending restores the back buffer's projection and reopens the scene that was interrupted.
  EndRenderToTexture();
  EXPECT_TRUE(TheRenderer().in_scene);
  const std::string begin = "beginRenderTarget " + std::to_string(target->render_buffer) +
                            " 80112233 depth";
  const std::vector<std::string> expected = {"endScene", begin, "projection", "endRenderTarget",
                                             "projection", "projection", "beginScene"};
  EXPECT_EQ(backend().calls, expected);
  ReleaseTexture(target);
}

TEST_F(RenderFrameTest, AFailedRenderTargetReportsFailureAndKeepsTheScene) {
  StartRenderer(BackendKind::kOpenGL);
  Texture* target = CreateBlankTexture(100, 50, 0, 0, true, false, true, false, false);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(BeginScene());
  backend().fail_begin_target = true;
  // When the back end refuses the target, the call returns false, no target is active and the
  // scene stays open.
  EXPECT_FALSE(BeginRenderToTexture(target, 0));
  EXPECT_FALSE(TheRenderer().render_target_active);
  EXPECT_TRUE(TheRenderer().in_scene);
  Texture* plain = CreateBlankTexture(8, 8, 0, 0, true, false, false, false, false);
  LogCapture log;
  // A texture without render-target support is an error rather than a false return: the call logs
  // a message and throws.
  EXPECT_THROW(BeginRenderToTexture(plain, 0), ErrorException);
  EXPECT_TRUE(log.contains("BeginRenderToTexture - texture is not a render target"));
  ReleaseTexture(target);
  ReleaseTexture(plain);
}

TEST_F(RenderFrameTest, AFailingBackEndIsFatal) {
  // The state is reset by hand because StartRenderer would install a back end that initialises
  // successfully.
  TheRenderer() = RendererState{};
  auto failing = std::make_unique<RecordingBackend>(BackendKind::kD3D9);
  failing->fail_init = true;
  InstallRenderBackend(std::move(failing));
  LogCapture log;
  // On an init failure the renderer logs which back end it was starting, throws, and stays
  // uninitialised.
  EXPECT_THROW(InitRenderer(), ErrorException);
  EXPECT_TRUE(log.contains("Init Renderer - Direct3D"));
  EXPECT_TRUE(log.contains("Cannot initialize Direct3D"));
  EXPECT_FALSE(RendererInitialized());
}

TEST_F(RenderFrameTest, StatisticsLinesForTheOverlay) {
  StartRenderer(BackendKind::kD3D9);
  RendererState& r = TheRenderer();
  r.textures_allocated = 3;
  r.texture_bytes = 3 * 1048576 / 2;
  r.drawn_triangles = 1200;
  r.drawn_area = 1048576 * 5 / 2;
  r.draw_calls = 2;
  // A texture_bytes value of 1572864 prints as 1.50 MB with two decimals, while a drawn_area of
  // 2621440 prints as 2.5 MB with one.
  EXPECT_EQ(TextureStatisticsLine(), "Allocated: 3, 1.50 MB");
  EXPECT_EQ(DrawStatisticsLine(), "Drawn: 1200, 2.5 MB, calls: 2");
}

}  // namespace
}  // namespace quib::test
