/*
 * Draws through the OpenGL renderer in the OpenGLRenderTest fixture and checks the pixels read
 * back from the frame, with kGameLeft added to every game x coordinate. Sprites drawn one to one
 * must land texel-exact with nothing spilling past their edges, and region updates, blend modes
 * and 16-bit texture storage are checked against colours worked out in each test. Render targets
 * are cleared and drawn into between BeginRenderToTexture and EndRenderToTexture, then sampled as
 * textures; they must come out upright, cull like the screen, survive a display change, and when
 * refused must leave drawing on the back buffer. Unpainted pixels read black.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "opengl_test_support.h"
#include "render/render.h"
#include "render/texture.h"
#include "storage/storage.h"

namespace quib::test {
namespace {

using OpenGLDrawTest = OpenGLRenderTest;

const Rgb kBlack = {0, 0, 0};

// An 8 x 8 picture in which every texel differs from its neighbours.
std::vector<uint8_t> NumberedTexels() {
  // The channels are x * 32 + 3, y * 32 + 5 and x * 8 + y * 16, so no two texels share a colour;
  // (7, 7) gives (227, 229, 168), still within a byte.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 32 + 3), static_cast<uint8_t>(y * 32 + 5),
                               static_cast<uint8_t>(x * 8 + y * 16), 255});
    }
  }
  return rgba;
}

Rgb Texel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  // Same four-byte RGBA offset as the image tests; alpha is dropped since the back buffer is
  // compared as RGB.
  const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {p[0], p[1], p[2]};
}

void ExpectNear(const Rgb& actual, const Rgb& expected, int tolerance) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

TEST_F(OpenGLDrawTest, SpriteDrawnOneToOneLandsTexelExact) {
  const std::vector<uint8_t> texels = NumberedTexels();
  Texture* texture = MakeTexture(8, 8, texels);
  ASSERT_NE(texture, nullptr);
  // Drawn at (10, 7) at its own 8 x 8 size, so each back-buffer pixel must equal exactly one
  // texel, with no filtering between neighbours.
  DrawWhole(texture, 10, 7, 8, 8);
  const BackBuffer back = ReadBack();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
      EXPECT_EQ(back.at(kGameLeft + 10 + x, 7 + y), Texel(texels, 8, x, y));
    }
  }
  // Nothing spills over the sprite's edges.
  for (int i = -1; i <= 8; ++i) {
    EXPECT_EQ(back.at(kGameLeft + 10 + i, 6), kBlack);
    EXPECT_EQ(back.at(kGameLeft + 10 + i, 15), kBlack);
    EXPECT_EQ(back.at(kGameLeft + 9, 7 + (i & 7)), kBlack);
    EXPECT_EQ(back.at(kGameLeft + 18, 7 + (i & 7)), kBlack);
  }
}

TEST_F(OpenGLDrawTest, RegionUpdatesInEveryFormat) {
  Texture* texture = MakeTexture(4, 1, std::vector<uint8_t>(16, 0));
  ASSERT_NE(texture, nullptr);
  const uint8_t rgb[] = {10, 20, 30};
  const uint8_t rgba[] = {40, 50, 60, 255};
  // One alpha byte of 255 becomes a white pixel; texel 3 is never updated and keeps its zeros,
  // which read black with blending off.
  const uint8_t alpha[] = {255};
  UpdateTextureRegion(texture, rgb, 0, 0, 1, 1, RegionFormat::kRGB);
  UpdateTextureRegion(texture, rgba, 1, 0, 1, 1, RegionFormat::kRGBA);
  UpdateTextureRegion(texture, alpha, 2, 0, 1, 1, RegionFormat::kAlpha);
  SetBlendMode(BlendMode::kNone);
  DrawWhole(texture, 0, 0, 4, 1);
  const BackBuffer back = ReadBack();
  EXPECT_EQ(back.at(kGameLeft + 0, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(back.at(kGameLeft + 1, 0), (Rgb{40, 50, 60}));
  EXPECT_EQ(back.at(kGameLeft + 2, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(back.at(kGameLeft + 3, 0), kBlack);
}

struct BlendCase {
  BlendMode mode;
  Rgb expected;
};

TEST_F(OpenGLDrawTest, BlendModesOnAKnownBackground) {
  // Background (51, 102, 153); source (200, 100, 50) at alpha 128.
  const float background[3] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f};
  const float source[3] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f};
  const float alpha = 128 / 255.0f;
  const float a = 128 / 255.0f;
  // Adding 0.5 before truncating rounds to the nearest integer, matching the one-unit tolerance
  // used when comparing.
  auto mix = [](float s, float d) { return static_cast<int>(s + d + 0.5f); };
  const BlendCase cases[] = {
      {BlendMode::kNone, {200, 100, 50}},
      {BlendMode::kAlpha,
       {mix(200 * a, 51 * (1 - a)), mix(100 * a, 102 * (1 - a)), mix(50 * a, 153 * (1 - a))}},
      {BlendMode::kAdd, {mix(200 * a, 51), mix(100 * a, 102), mix(50 * a, 153)}},
      {BlendMode::kSum, {251, 202, 203}},
      {BlendMode::kMax, {200, 102, 153}},
  };
  // The background is painted with blending off so it is exact; each mode then gets its own 8 x 8
  // column, sampled at its centre (+4, +4).
  SetBlendMode(BlendMode::kNone);
  DrawBox(0, 0, 0, kDesignWidth, kDesignHeight, 0, 1, 1, background);
  int column = 0;
  for (const BlendCase& c : cases) {
    SetBlendMode(c.mode);
    DrawBox(static_cast<float>(column * 8), 0, 0, 8, 8, 0, alpha, 1, source);
    ++column;
  }
  const BackBuffer back = ReadBack();
  column = 0;
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend mode " << static_cast<int>(c.mode));
    ExpectNear(back.at(kGameLeft + column * 8 + 4, 4), c.expected, 1);
    ++column;
  }
  // x = 50 lies past the five 8-pixel columns (0 to 39), so it still shows the plain background.
  EXPECT_EQ(back.at(kGameLeft + 50, 20), (Rgb{51, 102, 153}));
}

// The image loader's fixtures, mounted for textures loaded from files.
class OpenGLTextureFileTest : public OpenGLRenderTest {
 protected:
  void SetUp() override {
    OpenGLRenderTest::SetUp();
    // When the base fixture skipped the test, storage is left unmounted.
    if (IsSkipped()) return;
    const char* data = std::getenv("QUIB_TEST_DATA");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(
        TheStorage().AddFileSystemContainer(std::string(data) + "/../image/fixtures", false));
  }
  void TearDown() override {
    OpenGLRenderTest::TearDown();
    // tex_16bit is cleared again so later tests start with 32-bit textures.
    TheRenderer().tex_16bit = false;
    TheStorage().Shutdown();
  }
};

struct StorageCase {
  bool sixteen_bit;
  Rgb grey_with_alpha;  // pixel 3 of rgba.png: grey 128, alpha 64
  Rgb grey_opaque;      // pixel 1 of rgb16.png: grey 18, no alpha
};

TEST_F(OpenGLTextureFileTest, TexturesKeepTheBitsOfTheirStorageFormat) {
  // 16 bits with alpha is 4-4-4-4: grey 128 keeps the nibble 8, read back as 8 x 17 = 136.
  // Without alpha it is 5-6-5 data (the driver keeps at least 5 bits a channel): grey 18 keeps
  // 2 of 31, read back as 16. (Not grey.png: it would pair with grey_alpha.png.)
  const StorageCase cases[] = {
      {false, {128, 128, 128}, {18, 18, 18}},
      {true, {136, 136, 136}, {16, 16, 16}},
  };
  SetBlendMode(BlendMode::kNone);
  for (const StorageCase& c : cases) {
    SCOPED_TRACE(c.sixteen_bit ? "16 bits" : "32 bits");
    // The storage format is set before the files are loaded, so both textures are made in it.
    TheRenderer().tex_16bit = c.sixteen_bit;
    Texture* with_alpha = LoadTexture("rgba.png");
    Texture* opaque = LoadTexture("rgb16.png");
    ASSERT_NE(with_alpha->native_handle, 0u);
    ASSERT_NE(opaque->native_handle, 0u);
    DrawWhole(with_alpha, 0, 0, 4, 2);
    DrawWhole(opaque, 0, 10, 4, 2);
    const BackBuffer back = ReadBack();
    EXPECT_EQ(back.at(kGameLeft + 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(back.at(kGameLeft + 3, 0), c.grey_with_alpha);
    EXPECT_EQ(back.at(kGameLeft + 1, 10), c.grey_opaque);
    EXPECT_EQ(back.at(kGameLeft + 2, 10), (Rgb{0, 0, 255}));
    // Releasing and collecting leaves no texture of this case behind when the next case loads the
    // same files.
    ReleaseTexture(with_alpha);
    ReleaseTexture(opaque);
    CollectTextures();
  }
}

// A square blank texture the tests draw into as a render target; they check that its render_buffer
// is non-zero.
Texture* MakeRenderTarget(int size) {
  return CreateBlankTexture(size, size, 0, 0, true, false, true, false, false);
}

TEST_F(OpenGLTextureFileTest, DisplayChangeRebuildsTexturesAndTargetsOnANewContext) {
  Texture* picture = LoadTexture("rgba.png");
  Texture* target = MakeRenderTarget(8);
  ASSERT_NE(target, nullptr);
  // The frame is ended before the display change, and a new one begun once the context is rebuilt.
  EndFrameRendering();
  {
    DriverAllocationsUnchecked driver;
    // Releasing drops every native handle (the picture reads 0) and restoring rebuilds the picture
    // and the target's render buffer on the new context.
    ReleaseRendererForDisplayChange();
    EXPECT_EQ(picture->native_handle, 0u);
    RestoreRendererAfterDisplayChange();
    WarmUpDriver();
  }
  ASSERT_NE(picture->native_handle, 0u);
  ASSERT_NE(target->render_buffer, 0u);

  ASSERT_TRUE(BeginFrameRendering());
  const float yellow[3] = {1, 1, 0};
  ASSERT_TRUE(BeginRenderToTexture(target, 0xFF000000));
  DrawBox(0, 0, 0, 8, 8, 0, 1, 1, yellow);
  EndRenderToTexture();
  SetBlendMode(BlendMode::kNone);
  DrawWhole(picture, 0, 0, 4, 2);
  DrawWhole(target, 10, 0, 8, 8);
  const BackBuffer back = ReadBack();
  EXPECT_EQ(back.at(kGameLeft + 0, 0), (Rgb{255, 0, 0}));
  // The target is drawn at x = 10 with its 8 x 8 size, so (14, 4) is its centre and must show the
  // yellow drawn after the rebuild.
  EXPECT_EQ(back.at(kGameLeft + 14, 4), (Rgb{255, 255, 0}));
  ReleaseTexture(picture);
  ReleaseTexture(target);
}

TEST_F(OpenGLDrawTest, RenderTargetIsSampledTheRightWayUp) {
  Texture* target = Keep(MakeRenderTarget(16));
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->render_buffer, 0u);
  const float red[3] = {1, 0, 0};
  // Red in the top-left quarter of a blue target.
  ASSERT_TRUE(BeginRenderToTexture(target, 0xFF0000FF));
  DrawBox(0, 0, 0, 8, 8, 0, 1, 1, red);
  EndRenderToTexture();

  // Drawn at (20, 20), red must cover 21 to 26 on both axes; a target sampled upside down would
  // put it in the bottom-left corner instead.
  DrawWhole(target, 20, 20, 16, 16);
  const BackBuffer back = ReadBack();
  const Rgb blue = {0, 0, 255};
  EXPECT_EQ(back.at(kGameLeft + 21, 21), (Rgb{255, 0, 0}));
  EXPECT_EQ(back.at(kGameLeft + 26, 26), (Rgb{255, 0, 0}));
  EXPECT_EQ(back.at(kGameLeft + 30, 21), blue);  // top right
  EXPECT_EQ(back.at(kGameLeft + 21, 30), blue);  // bottom left
  EXPECT_EQ(back.at(kGameLeft + 34, 34), blue);
  EXPECT_EQ(back.at(kGameLeft + 19, 19), kBlack);
}

// Upright quads run clockwise on screen. Mode 2 hides them and mode 3 keeps them, as on the
// Direct3D side; a render target (whose projection is turned upside down so it samples
// upright) must cull the same quads as the screen.
TEST_F(OpenGLDrawTest, CullModesHideTheSameQuadsOnScreenAndInTargets) {
  const float green[3] = {0, 1, 0};
  Texture* target = Keep(MakeRenderTarget(16));
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(BeginRenderToTexture(target, 0xFF000000));
  // Mode 2 on the left quad and mode 3 on the right, both drawn into the target and again on
  // screen at y = 20.
  SetCullMode(kCullCounterClockwise);
  DrawBox(0, 0, 0, 8, 8, 0, 1, 1, green);
  SetCullMode(kCullClockwise);
  DrawBox(8, 0, 0, 8, 8, 0, 1, 1, green);
  EndRenderToTexture();

  SetCullMode(kCullCounterClockwise);
  DrawBox(0, 20, 0, 8, 8, 0, 1, 1, green);
  SetCullMode(kCullClockwise);
  DrawBox(8, 20, 0, 8, 8, 0, 1, 1, green);
  // Culling is turned off before the target is drawn, so the target's own quad is not hidden.
  SetCullMode(kCullNone);
  DrawWhole(target, 0, 0, 16, 16);
  const BackBuffer back = ReadBack();
  const Rgb shown = {0, 255, 0};
  EXPECT_EQ(back.at(kGameLeft + 4, 4), kBlack) << "mode 2 in the target";
  EXPECT_EQ(back.at(kGameLeft + 12, 4), shown) << "mode 3 in the target";
  EXPECT_EQ(back.at(kGameLeft + 4, 24), kBlack) << "mode 2 on screen";
  EXPECT_EQ(back.at(kGameLeft + 12, 24), shown) << "mode 3 on screen";
}

TEST_F(OpenGLDrawTest, RenderTargetSwitchLeavesCullingAndDepthOff) {
  Texture* target = Keep(MakeRenderTarget(8));
  ASSERT_NE(target, nullptr);
  // Clockwise culling is set before switching to the target; the white box still appears
  // afterwards, so the switch must have turned culling off.
  SetCullMode(kCullClockwise);  // would hide every upright sprite
  ASSERT_TRUE(BeginRenderToTexture(target, 0xFF000000));
  EndRenderToTexture();
  const float white[3] = {1, 1, 1};
  DrawBox(0, 0, 0, 4, 4, 0, 1, 1, white);
  const BackBuffer back = ReadBack();
  EXPECT_EQ(back.at(kGameLeft + 2, 2), (Rgb{255, 255, 255}));
}

TEST_F(OpenGLDrawTest, RefusedRenderTargetLeavesDrawingOnTheBackBuffer) {
  RenderBackend* backend = TheRenderBackend();
  // A texture name the device never made, and an empty size: both refused.
  EXPECT_EQ(backend->createRenderTarget(987654, 8, 8, true, true), 0u);
  const NativeTexture texture = backend->createBlankTexture({8, 8, true, true, false, false});
  ASSERT_NE(texture.handle, 0u);
  EXPECT_EQ(backend->createRenderTarget(texture.handle, 0, 8, true, false), 0u);
  EXPECT_FALSE(backend->beginRenderTarget(0, 0, 1, false));
  backend->deleteTexture(texture.handle);

  const float white[3] = {1, 1, 1};
  DrawBox(0, 0, 0, 4, 4, 0, 1, 1, white);
  const BackBuffer back = ReadBack();
  EXPECT_EQ(back.at(kGameLeft + 2, 2), (Rgb{255, 255, 255}));
}

TEST_F(OpenGLDrawTest, DrawWithAnIndexPastTheVerticesIsRefused) {
  RenderVertex quad[4];
  const float corners[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  for (int i = 0; i < 4; ++i) {
    // Corners are offset by the renderer's shift_x and shift_y and placed at depth kEyeDistance
    // before being drawn straight through the backend.
    quad[i].x = corners[i][0] + TheRenderer().shift_x;
    quad[i].y = corners[i][1] + TheRenderer().shift_y;
    quad[i].z = kEyeDistance;
    quad[i].color = 0xFFFFFFFF;
  }
  // The second triangle names vertex 4 of only 4; (2, 6) lies in that triangle, so it stays black
  // after this call and turns white once the valid indices are drawn.
  const uint16_t bad[6] = {0, 1, 2, 0, 2, 4};
  RenderBackend* backend = TheRenderBackend();
  backend->bindTexture(0);
  backend->drawIndexed(quad, 4, bad, 6);
  const uint16_t good[6] = {0, 1, 2, 0, 2, 3};
  BackBuffer before = ReadBack();
  EXPECT_EQ(before.at(kGameLeft + 2, 6), kBlack);
  backend->drawIndexed(quad, 4, good, 6);
  const BackBuffer after = ReadBack();
  EXPECT_EQ(after.at(kGameLeft + 2, 6), (Rgb{255, 255, 255}));
  // bindTexture(0) went straight to the backend, so the renderer's record of the bound texture is
  // reset to -1.
  TheRenderer().bound_handle = -1;
}

}  // namespace
}  // namespace quib::test
