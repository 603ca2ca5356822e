/*
 * Helpers shared by D3D9RenderTest and the differential test. StartD3D9 resets the renderer state
 * through ConfigureRenderer for the Direct3D back end and initialises it. Tests then draw, and
 * ReadBack flushes all batch layers before copying the whole back buffer. Textures made with
 * MakeTexture or passed to Keep are recorded in textures_ and released in TearDown before the back
 * end is destroyed and the state reset.
 */
#include "d3d9_test_support.h"

#include "platform/window.h"
#include "render/render_backend.h"

namespace quib::test {

void D3D9RenderTest::SetUp() {
  SetHeadless(true);
  log_ = std::make_unique<LogCapture>();
}

void D3D9RenderTest::TearDown() {
  // Kept textures are released and collected while the back end still exists. The log capture is
  // dropped last, so the close lines of DestroyRenderBackend are still captured.
  for (Texture* texture : textures_) ReleaseTexture(texture);
  textures_.clear();
  CollectTextures();
  DestroyRenderBackend();
  TheRenderer() = RendererState();
  log_.reset();
}

void ConfigureRenderer(bool opengl, int back_buffer_width, int back_buffer_height, int design_width,
                       int design_height) {
  // Any running back end is destroyed before its state is replaced.
  DestroyRenderBackend();
  RendererState& r = TheRenderer();
  r = RendererState();
  r.use_opengl = opengl;
  r.design_width = design_width;
  r.design_height = design_height;
  r.back_buffer_width = back_buffer_width;
  r.back_buffer_height = back_buffer_height;
}

void D3D9RenderTest::StartD3D9(bool zbuffer, bool tex_16bit) {
  ConfigureRenderer(false, kD3DWindowWidth, kD3DWindowHeight, kD3DDesignWidth, kD3DDesignHeight);
  RendererState& r = TheRenderer();
  r.zbuffer = zbuffer;
  r.tex_16bit = tex_16bit;
  InitRenderer();
}

ReadBackPixels D3D9RenderTest::ReadBack() {
  // Queued quads are only on the device after this flush; without it, the read-back could miss the
  // latest draws.
  FlushBatches(kAllBatchLayers);
  std::vector<uint8_t> pixels(size_t(kD3DWindowWidth) * kD3DWindowHeight * 4);
  EXPECT_TRUE(TheRenderBackend()->readBackBuffer(0, 0, kD3DWindowWidth, kD3DWindowHeight, pixels.data()));
  return ReadBackPixels(kD3DWindowWidth, kD3DWindowHeight, std::move(pixels));
}

Texture* D3D9RenderTest::MakeTexture(int width, int height, const std::vector<uint8_t>& rgba, bool has_alpha) {
  Texture* texture = CreateBlankTexture(width, height, 0, 0, has_alpha, false, false, false, false);
  EXPECT_NE(texture, nullptr);
  if (!texture) return nullptr;
  textures_.push_back(texture);
  FillTexture(texture, width, height, rgba);
  return texture;
}

void D3D9RenderTest::FillTexture(Texture* texture, int width, int height, const std::vector<uint8_t>& rgba) {
  // Four-byte regions go to the device as they are, in its B, G, R, A order.
  std::vector<uint8_t> bgra = rgba;
  // Swaps bytes 0 and 2 of each texel, turning R, G, B, A into B, G, R, A. The `i + 3` bound
  // leaves a trailing partial texel untouched.
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  UpdateTextureRegion(texture, bgra.data(), 0, 0, width, height, RegionFormat::kRGBA);
}

Texture* D3D9RenderTest::Keep(Texture* texture) {
  if (texture) textures_.push_back(texture);
  return texture;
}

void D3D9RenderTest::DrawWhole(const Texture* texture, float x, float y, float width, float height) {
  DrawImage(x, y, 0, width, height, 0, 0, 1, 1, texture, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
}

}  // namespace quib::test
