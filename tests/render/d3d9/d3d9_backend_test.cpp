// The Direct3D back end through the renderer core: creation and its fall-backs, the close
// lines, state mapping, textures, render targets, read-back and device loss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/engine_config.h"
#include "d3d9_test_support.h"
#include "render/cpu_device/cpu_device.h"
#include "render/render_backend.h"

namespace quib::test {
namespace {

// Opaque black with full alpha, which the tests expect wherever nothing was drawn in the back
// buffer.
const Rgba kBlack = {0, 0, 0, 255};

// An 8 x 8 picture in which every texel differs from its neighbours.
std::vector<uint8_t> NumberedTexels(int alpha = 255) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      rgba.insert(rgba.end(), {uint8_t(x * 32 + 3), uint8_t(y * 32 + 5), uint8_t(x * 8 + y * 16), uint8_t(alpha)});
    }
  }
  return rgba;
}

// Picks the texel at (x, y) from a row-major RGBA buffer of the given width. Alpha is forced to
// 255 so the result can be compared with an opaque back-buffer pixel.
Rgba Texel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
  return {p[0], p[1], p[2], 255};
}

TEST_F(D3D9RenderTest, CreationAndCloseLogLines) {
  StartD3D9();
  EXPECT_TRUE(log_->contains("Init Renderer - Direct3D\n"));
  EXPECT_TRUE(log_->contains("Initializing D3D...\n"));
  EXPECT_TRUE(log_->contains("Initializing D3D - done\n"));
  EXPECT_FALSE(log_->contains("CreateDevice failed"));
  // The close lines and the quad statistics are written while the back end is destroyed, not when
  // it is created.
  DestroyRenderBackend();
  EXPECT_TRUE(log_->contains("Closing D3D... \n"));
  EXPECT_TRUE(log_->contains("Closing D3D - done\n"));
  // No quads at all: 0 %, not a division by zero.
  EXPECT_TRUE(log_->contains("DrawImage - drawn: 0, skipped: 0 ( 0.0%)\n")) << log_->text();
}

TEST_F(D3D9RenderTest, CloseLineCountsTheQuadsOfTheLastFrame) {
  StartD3D9();
  ASSERT_TRUE(BeginFrameRendering());
  const float white[3] = {1, 1, 1};
  // DrawBox goes through the same quad counting as DrawImage. Three boxes in the only frame
  // therefore report as three drawn quads.
  for (int i = 0; i < 3; ++i) DrawBox(float(i * 4), 0, 0, 2, 2, 0, 1, 1, white);
  EndFrameRendering();
  DestroyRenderBackend();
  EXPECT_TRUE(log_->contains("DrawImage - drawn: 3, skipped: 0 ( 0.0%)\n")) << log_->text();
}

TEST_F(D3D9RenderTest, CreationFallsBackToFullScreenThenSixteenBits) {
  // Each case injects a number of failed device creations. With 1, the windowed attempt fails and
  // full screen succeeds. With 2, full screen also fails and a different full-screen format
  // succeeds. With 3, every attempt fails and InitRenderer throws.
  struct Case {
    int failures;
    bool full_screen_line, format_line, fatal;
  } cases[] = {{1, true, false, false}, {2, true, true, false}, {3, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    // Each case gets its own log capture, so lines from an earlier case cannot satisfy its checks.
    log_.reset();
    log_ = std::make_unique<LogCapture>();
    cpu::InjectCreationFailures(c.failures);
    bool fatal = false;
    try {
      StartD3D9();
    } catch (const ErrorException&) {
      fatal = true;
    }
    // The injection is cleared even after the fatal case, so later cases and tests create devices
    // normally.
    cpu::InjectCreationFailures(0);
    EXPECT_EQ(fatal, c.fatal);
    EXPECT_EQ(log_->contains("CreateDevice failed: D3DERR_NOTAVAILABLE\nTrying full screen now."), c.full_screen_line);
    EXPECT_EQ(log_->contains("CreateDevice failed in full screen: D3DERR_NOTAVAILABLE\nTrying different full "
                             "screen format now."),
              c.format_line);
    EXPECT_EQ(log_->contains("Direct3D: Can't create D3D device (D3DERR_NOTAVAILABLE)"), c.fatal);
    // Every case, including the one that succeeds after a single failure, leaves the renderer
    // marked full screen.
    EXPECT_TRUE(TheRenderer().full_screen);
    if (!fatal) {
      // The 16-bit back buffer keeps the high bits of each channel.
      ASSERT_TRUE(BeginFrameRendering());
      const float colour[3] = {0x8A / 255.0f, 0x4C / 255.0f, 0x27 / 255.0f};
      DrawBox(0, 0, 0, 4, 4, 0, 1, 1, colour);
      // The 16-bit expectations fit a 5-6-5 format whose channels are widened by repeating their
      // top bits. Red 0x8A keeps 10001 and becomes 10001100 = 0x8C; green 0x4C keeps 010011 and
      // becomes 0x4D; blue 0x27 keeps 00100 and becomes 0x21.
      Rgba expected = c.format_line ? Rgba{0x8C, 0x4D, 0x21, 255} : Rgba{0x8A, 0x4C, 0x27, 255};
      // Design (0, 0) is back-buffer x = kD3DGameLeft, so pixel (kD3DGameLeft + 1, 1) lies inside
      // the 4 x 4 box.
      EXPECT_EQ(ReadBack().at(kD3DGameLeft + 1, 1), expected);
      EndFrameRendering();
    }
    DestroyRenderBackend();
  }
}

TEST_F(D3D9RenderTest, SpriteDrawnOneToOneLandsTexelExactAndReadsBackBottomUp) {
  StartD3D9();
  ASSERT_TRUE(BeginFrameRendering());
  const std::vector<uint8_t> texels = NumberedTexels();
  Texture* texture = MakeTexture(8, 8, texels);
  ASSERT_NE(texture, nullptr);
  DrawWhole(texture, 10, 7, 8, 8);
  const ReadBackPixels back = ReadBack();
  for (int y = 0; y < 8; ++y) {
    // Each pixel must equal its texel exactly, so at 1:1 no neighbouring texel leaks in through
    // filtering. ReadBack flips rows, so y here counts from the top.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(back.at(kD3DGameLeft + 10 + x, 7 + y), Texel(texels, 8, x, y)) << x << "," << y;
  }
  // Rows 6 and 15 are checked from x = 9 to 18, one beyond each side. `i & 7` turns -1 into 7 and
  // 8 into 0, so the column checks stay on rows 7 to 14.
  for (int i = -1; i <= 8; ++i) {
    EXPECT_EQ(back.at(kD3DGameLeft + 10 + i, 6), kBlack);
    EXPECT_EQ(back.at(kD3DGameLeft + 10 + i, 15), kBlack);
    EXPECT_EQ(back.at(kD3DGameLeft + 9, 7 + (i & 7)), kBlack);
    EXPECT_EQ(back.at(kD3DGameLeft + 18, 7 + (i & 7)), kBlack);
  }
  EndFrameRendering();
}

// Background (63, 127, 191); source (255, 127, 0) at alpha 127.
TEST_F(D3D9RenderTest, BlendModesOverAKnownBackground) {
  // Colours come out of 0..1 truncated: background 0.25, 0.5, 0.75 gives (63, 127, 191), and alpha
  // 0.5 gives 127. kAlpha mixes source and background by that alpha: red is 255*127/255 +
  // 63*128/255 = 158.6, which rounds to 159. kAdd adds source times alpha to the background, so
  // red is 127 + 63 = 190. kSum adds the two unscaled and clamps, so red is 255 and green 254.
  // kMax takes the larger value in each channel.
  struct Case {
    BlendMode mode;
    Rgba expected;
  } cases[] = {
      {BlendMode::kNone, {255, 127, 0, 255}},  {BlendMode::kAlpha, {159, 127, 96, 255}},
      {BlendMode::kAdd, {190, 190, 191, 255}}, {BlendMode::kSum, {255, 254, 191, 255}},
      {BlendMode::kMax, {255, 127, 191, 255}},
  };
  StartD3D9();
  for (const Case& c : cases) {
    ASSERT_TRUE(BeginFrameRendering());
    const float background[3] = {0.25f, 0.5f, 0.75f}, source[3] = {1.0f, 0.5f, 0.0f};
    DrawBox(0, 0, 0, 8, 8, 0, 1, 1, background);
    SetBlendMode(c.mode);
    DrawBox(2, 2, 0, 4, 4, 0, 0.5f, 1, source);
    // Pixel (3, 3) lies inside the inner box, which spans 2 to 6.
    EXPECT_EQ(ReadBack().at(kD3DGameLeft + 3, 3), c.expected) << int(c.mode);
    EndFrameRendering();
  }
}

TEST_F(D3D9RenderTest, AlphaTestColourMaskAndCullMapToTheDevice) {
  StartD3D9();
  const float white[3] = {1, 1, 1};
  ASSERT_TRUE(BeginFrameRendering());
  SetAlphaTest(4, 128);  // greater than 128
  DrawBox(0, 0, 0, 2, 2, 0, 0.5f, 1, white);   // alpha 127: rejected
  DrawBox(4, 0, 0, 2, 2, 0, 0.6f, 1, white);   // alpha 153: drawn
  SetAlphaTest(kCompareAlways, 0);
  SetBlendMode(BlendMode::kNone);
  SetColorMask(false, true, false, true);
  DrawBox(8, 0, 0, 2, 2, 0, 1, 1, white);      // green only
  SetColorMask(true, true, true, true);
  SetCullMode(kCullClockwise);                  // sprites run clockwise: hidden
  DrawBox(12, 0, 0, 2, 2, 0, 1, 1, white);
  SetCullMode(kCullCounterClockwise);           // shown; turned about y they are hidden
  DrawBox(16, 0, 0, 2, 2, 0, 1, 1, white);
  // The hotspot x of 1 keeps the quad turned about y on x 20 to 22, its unturned span. Only the
  // reversed winding therefore decides whether pixel 21 is drawn; pixel 25 below covers 24 to 26
  // the same way.
  DrawImage(21, 0, 0, 2, 2, 0, 0, 1, 1, nullptr, 0, 1, 1, 1, white, 1, 0, 0, 0, 0, 180);
  SetCullMode(kCullNone);
  DrawImage(25, 0, 0, 2, 2, 0, 0, 1, 1, nullptr, 0, 1, 1, 1, white, 1, 0, 0, 0, 0, 180);
  const ReadBackPixels back = ReadBack();
  EXPECT_EQ(back.at(kD3DGameLeft + 1, 1), kBlack);
  // White at alpha 153 blended over black gives 153 in red.
  EXPECT_EQ(back.at(kD3DGameLeft + 5, 1)[0], 153);
  EXPECT_EQ(back.at(kD3DGameLeft + 9, 1), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(back.at(kD3DGameLeft + 13, 1), kBlack);
  EXPECT_EQ(back.at(kD3DGameLeft + 17, 1), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(back.at(kD3DGameLeft + 21, 1), kBlack);
  EXPECT_EQ(back.at(kD3DGameLeft + 25, 1), (Rgba{255, 255, 255, 255}));
  EndFrameRendering();
}

TEST_F(D3D9RenderTest, RegionFormatsAndSixteenBitTextures) {
  // Each case writes one pixel at (1, 2) of a 4 x 4 blank texture, draws the texture 1:1 at the
  // origin and reads that pixel back. The 16-bit expectations keep four bits per channel,
  // repeated: 0x8A becomes 0x88, 0x4C becomes 0x44, 0x27 becomes 0x22. In the RGBA case the first
  // byte, 0x8A, is blue, so red comes out 0x22.
  struct Case {
    bool tex_16bit;
    RegionFormat format;
    std::vector<uint8_t> pixels;  // one pixel
    Rgba expected;                // drawn opaque over black without blending
  } cases[] = {
      {false, RegionFormat::kRGB, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56, 255}},
      // Four-byte regions are stored as they come, in the device's B, G, R, A memory order.
      {false, RegionFormat::kRGBA, {0x12, 0x34, 0x56, 0x78}, {0x56, 0x34, 0x12, 255}},
      {false, RegionFormat::kAlpha, {0x80}, {255, 255, 255, 255}},
      {true, RegionFormat::kRGB, {0x8A, 0x4C, 0x27}, {0x88, 0x44, 0x22, 255}},
      {true, RegionFormat::kRGBA, {0x8A, 0x4C, 0x27, 0xFF}, {0x22, 0x44, 0x88, 255}},
  };
  StartD3D9();
  for (const Case& c : cases) {
    // The flag changes on a running renderer, and each case's texture is created after it.
    TheRenderer().tex_16bit = c.tex_16bit;
    ASSERT_TRUE(BeginFrameRendering());
    SetBlendMode(BlendMode::kNone);
    // Keep hands the texture to TearDown for release.
    Texture* t = Keep(CreateBlankTexture(4, 4, 0, 0, true, false, false, false, false));
    ASSERT_NE(t, nullptr);
    UpdateTextureRegion(t, c.pixels.data(), 1, 2, 1, 1, c.format);
    DrawImage(0, 0, 0, 4, 4, 0, 0, 1, 1, t, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ReadBack().at(kD3DGameLeft + 1, 2), c.expected) << int(c.format) << " " << c.tex_16bit;
    EndFrameRendering();
  }
}

TEST_F(D3D9RenderTest, RenderTargetIsDrawnIntoAndSampledUpright) {
  StartD3D9();
  ASSERT_TRUE(BeginFrameRendering());
  Texture* target = Keep(CreateBlankTexture(16, 16, 0, 0, true, false, true, false, false));
  ASSERT_NE(target, nullptr);
  // 0xFF0000FF clears the target to opaque blue, the colour that surrounds the red box when read
  // back.
  ASSERT_TRUE(BeginRenderToTexture(target, 0xFF0000FFu));
  const float red[3] = {1, 0, 0};
  DrawBox(0, 0, 0, 4, 2, 0, 1, 1, red);
  EndRenderToTexture();
  SetBlendMode(BlendMode::kNone);
  DrawWhole(target, 20, 10, 16, 16);
  const ReadBackPixels back = ReadBack();
  // Red at the top-left (20, 10) and at (23, 11), with blue just to its right at (24, 10) and just
  // below at (20, 12), shows the 4 x 2 box stayed at the top: the target is sampled upright, not
  // flipped. (35, 25) is the last pixel of the drawn 16 x 16 area.
  EXPECT_EQ(back.at(kD3DGameLeft + 20, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(back.at(kD3DGameLeft + 23, 11), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(back.at(kD3DGameLeft + 24, 10), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(back.at(kD3DGameLeft + 20, 12), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(back.at(kD3DGameLeft + 35, 25), (Rgba{0, 0, 255, 255}));
  EndFrameRendering();
}

TEST_F(D3D9RenderTest, DeviceLossIsReportedAndTheRendererComesBack) {
  StartD3D9();
  const std::vector<uint8_t> texels = NumberedTexels();
  Texture* texture = MakeTexture(8, 8, texels);
  ASSERT_TRUE(BeginFrameRendering());
  EndFrameRendering();
  // The flag is cleared first, so the true value seen after PresentFrame comes from this loss.
  g_process.device_lost = false;
  cpu::InjectDeviceLoss();
  EXPECT_FALSE(PresentFrame());
  EXPECT_TRUE(g_process.device_lost);
  // The device stays unusable: frames are skipped until it is re-created.
  EXPECT_FALSE(BeginFrameRendering());
  ReleaseRendererForDisplayChange();
  // Releasing for a display change drops each texture's native handle. The texture pointer itself
  // stays valid and gets a new handle on restore.
  EXPECT_EQ(texture->native_handle, 0u);
  RestoreRendererAfterDisplayChange();
  EXPECT_NE(texture->native_handle, 0u);
  // The test clears the process-wide flag itself before drawing again.
  g_process.device_lost = false;
  // The rebuilt texture is usable again.
  ASSERT_TRUE(BeginFrameRendering());
  // The texture is filled again before drawing; only the refilled contents are checked.
  FillTexture(texture, 8, 8, texels);
  DrawWhole(texture, 0, 0, 8, 8);
  EXPECT_EQ(ReadBack().at(kD3DGameLeft + 3, 4), Texel(texels, 8, 3, 4));
  EndFrameRendering();
  EXPECT_TRUE(PresentFrame());
  // DestroyRenderBackend has not run yet at this point, so this close line comes from the release
  // for the display change.
  EXPECT_TRUE(log_->contains("Closing D3D - done"));
}

}  // namespace
}  // namespace quib::test
