// The sprite quad: corners, texture coordinates, address mode and colour as the back end
// receives them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/texture.h"
#include "render_test_support.h"

namespace quib::test {
namespace {

// One expected corner in design coordinates, with its texture coordinates.
struct Corner {
  float x, y, z, u, v;
};

// With the defaults, the 20 x 10 quad has its hotspot at its top-left corner, so it covers x 100
// to 120 and y 50 to 60. The expected colour is opaque white and the address mode is clamp.
struct DrawImageCase {
  std::string label;
  float x = 100, y = 50, z = 0, width = 20, height = 10;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  float angle = 0, alpha = 1, scale_x = 1, scale_y = 1;
  float hotspot_x = 0, hotspot_y = 0, scroll_u = 0, scroll_v = 0;
  float rotation_x = 0, rotation_y = 0;
  std::vector<float> color;  // empty: white
  // Expected: corners top-left, top-right, bottom-right, bottom-left.
  std::vector<Corner> corners;
  int address_mode = kAddressClamp;
  uint32_t argb = 0xffffffffu;
};

std::vector<DrawImageCase> Cases() {
  std::vector<DrawImageCase> cases;
  auto add = [&](DrawImageCase c) { cases.push_back(std::move(c)); };
  {
    DrawImageCase c;
    c.label = "plain";
    c.corners = {{100, 50, 0, 0, 0}, {120, 50, 0, 1, 0}, {120, 60, 0, 1, 1}, {100, 60, 0, 0, 1}};
    add(c);
  }
  {
    DrawImageCase c;
    // The hotspot (10, 5) stays at (100, 50): left = 100 - 10*2 = 80, right = 80 + 20*2 = 120, top
    // = 50 - 5*3 = 35, bottom = 35 + 10*3 = 65.
    c.label = "scale about the hotspot";
    c.scale_x = 2;
    c.scale_y = 3;
    c.hotspot_x = 10;
    c.hotspot_y = 5;
    c.corners = {{80, 35, 0, 0, 0}, {120, 35, 0, 1, 0}, {120, 65, 0, 1, 1}, {80, 65, 0, 0, 1}};
    add(c);
  }
  {
    // Mirrored: the hotspot stays where it was on the picture, u runs backwards.
    DrawImageCase c;
    // The picture's u = 0 edge lands at 100 - 5*(-1) = 105 and its u = 1 edge 20 to the left, at
    // 85. Corners are listed in screen order, so the first has u = 1.
    c.label = "mirror x";
    c.scale_x = -1;
    c.hotspot_x = 5;
    c.corners = {{85, 50, 0, 1, 0}, {105, 50, 0, 0, 0}, {105, 60, 0, 0, 1}, {85, 60, 0, 1, 1}};
    add(c);
  }
  {
    DrawImageCase c;
    // The v = 0 edge lands at 50 - 10*(-2) = 70 and the v = 1 edge at 70 - 20 = 50, so the top
    // screen row carries v = 1.
    c.label = "mirror y";
    c.scale_y = -2;
    c.hotspot_y = 10;
    c.corners = {{100, 50, 0, 0, 1}, {120, 50, 0, 1, 1}, {120, 70, 0, 1, 0}, {100, 70, 0, 0, 0}};
    add(c);
  }
  {
    // Clockwise on screen (y down): the top edge turns to point down.
    DrawImageCase c;
    c.label = "rotation 90";
    c.angle = 90;
    c.corners = {{100, 50, 0, 0, 0}, {100, 70, 0, 1, 0}, {90, 70, 0, 1, 1}, {90, 50, 0, 0, 1}};
    add(c);
  }
  {
    DrawImageCase c;
    // The top-left corner, (-10, -5) from the hotspot, turns to (+10, +5) and ends at (110, 55).
    c.label = "rotation 180 about the hotspot";
    c.angle = 180;
    c.hotspot_x = 10;
    c.hotspot_y = 5;
    c.corners = {{110, 55, 0, 0, 0}, {90, 55, 0, 1, 0}, {90, 45, 0, 1, 1}, {110, 45, 0, 0, 1}};
    add(c);
  }
  {
    // Only the fractional part of a scroll counts: 2.25 scrolls like 0.25; past 1: wrap.
    DrawImageCase c;
    c.label = "scroll";
    c.scroll_u = 2.25f;
    c.scroll_v = -0.5f;
    c.corners = {{100, 50, 0, 0.25f, -0.5f}, {120, 50, 0, 1.25f, -0.5f},
                 {120, 60, 0, 1.25f, 0.5f},  {100, 60, 0, 0.25f, 0.5f}};
    // Wrap is expected here because u reaches 1.25 and v starts at -0.5.
    c.address_mode = kAddressWrap;
    add(c);
  }
  {
    DrawImageCase c;
    // Together with the next case, this fixes the mode for tiny overshoots: 0.0002 below 0 keeps
    // clamp, while 0.0003 above 1 selects wrap. The coordinates themselves pass through unchanged.
    c.label = "u slightly below 0 still clamps";
    c.u0 = -0.0002f;
    c.corners = {{100, 50, 0, -0.0002f, 0}, {120, 50, 0, 1, 0}, {120, 60, 0, 1, 1},
                 {100, 60, 0, -0.0002f, 1}};
    add(c);
  }
  {
    DrawImageCase c;
    c.label = "v of 1.0003 wraps";
    c.v1 = 1.0003f;
    c.corners = {{100, 50, 0, 0, 0}, {120, 50, 0, 1, 0}, {120, 60, 0, 1, 1.0003f},
                 {100, 60, 0, 0, 1.0003f}};
    c.address_mode = kAddressWrap;
    add(c);
  }
  {
    DrawImageCase c;
    c.label = "colour and alpha";
    c.color = {1.0f, 0.5f, 0.0f};
    c.alpha = 0.5f;
    c.corners = {{100, 50, 0, 0, 0}, {120, 50, 0, 1, 0}, {120, 60, 0, 1, 1}, {100, 60, 0, 0, 1}};
    // Channels are truncated: alpha 0.5*255 = 127.5 gives 0x7f, red 1 gives 0xff, green 0.5 gives
    // 0x7f and blue 0 gives 0x00.
    c.argb = 0x7fff7f00u;
    add(c);
  }
  {
    DrawImageCase c;
    c.label = "alpha above 1 clamps";
    c.alpha = 7;
    c.corners = {{100, 50, 0, 0, 0}, {120, 50, 0, 1, 0}, {120, 60, 0, 1, 1}, {100, 60, 0, 0, 1}};
    // Alpha is clamped to 255, so the colour stays the default 0xffffffff.
    add(c);
  }
  {
    // A quarter turn about the vertical axis through the hotspot: the right edge comes
    // towards the viewer.
    DrawImageCase c;
    c.label = "rotation about y";
    c.z = 5;
    c.rotation_y = 90;
    // The 20-unit width turns into depth: both right corners sit at x = 100 with z = 5 + 20 = 25.
    c.corners = {{100, 50, 5, 0, 0}, {100, 50, 25, 1, 0}, {100, 60, 25, 1, 1}, {100, 60, 5, 0, 1}};
    add(c);
  }
  {
    DrawImageCase c;
    c.label = "rotation about x";
    // The half turn about the horizontal axis through y = 50 moves the bottom edge from 60 to 40.
    c.rotation_x = 180;
    c.corners = {{100, 50, 0, 0, 0}, {120, 50, 0, 1, 0}, {120, 40, 0, 1, 1}, {100, 40, 0, 0, 1}};
    add(c);
  }
  return cases;
}

class DrawImageTest : public RendererTest {};

TEST_F(DrawImageTest, CornersTextureCoordinatesModeAndColour) {
  StartRenderer(BackendKind::kD3D9);
  for (const DrawImageCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    // The recording is cleared so each case sees only its own quad.
    backend().clearRecording();
    DrawImage(c.x, c.y, c.z, c.width, c.height, c.u0, c.v0, c.u1, c.v1, nullptr, c.angle, c.alpha,
              c.scale_x, c.scale_y, c.color.empty() ? nullptr : c.color.data(), c.hotspot_x,
              c.hotspot_y, c.scroll_u, c.scroll_v, c.rotation_x, c.rotation_y);
    ASSERT_EQ(backend().draws.size(), 1u);
    const RecordedDraw& draw = backend().draws[0];
    ASSERT_EQ(draw.vertices.size(), 4u);
    // Two triangles that share the 0-2 diagonal.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(draw.address_mode, c.address_mode);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("corner " + std::to_string(i));
      // With no texture bound, the expected u and v carry no half-texel offset, unlike the sprite
      // test below.
      const RenderVertex v = DesignVertex(draw.vertices[static_cast<size_t>(i)], BackendKind::kD3D9);
      const Corner& want = c.corners[static_cast<size_t>(i)];
      EXPECT_NEAR(v.x, want.x, 1e-3);
      EXPECT_NEAR(v.y, want.y, 1e-3);
      EXPECT_NEAR(v.z, want.z, 1e-3);
      EXPECT_NEAR(v.u, want.u, 1e-6);
      EXPECT_NEAR(v.v, want.v, 1e-6);
      EXPECT_EQ(v.color, c.argb);
    }
  }
}

TEST_F(DrawImageTest, NothingIsDrawnOrCountedForZeroSizeScaleOrAlpha) {
  StartRenderer(BackendKind::kD3D9);
  // Each row sets exactly one of width, height, scale x, scale y or alpha to zero. None of them
  // may produce a draw or change the counters.
  const float zero_cases[][5] = {
      // width, height, scale x, scale y, alpha
      {0, 10, 1, 1, 1}, {20, 0, 1, 1, 1}, {20, 10, 0, 1, 1}, {20, 10, 1, 0, 1}, {20, 10, 1, 1, 0}};
  for (const auto& c : zero_cases) {
    DrawImage(0, 0, 0, c[0], c[1], 0, 0, 1, 1, nullptr, 0, c[4], c[2], c[3], nullptr, 0, 0, 0, 0,
              0, 0);
  }
  EXPECT_TRUE(backend().draws.empty());
  EXPECT_EQ(TheRenderer().quads_submitted, 0);
  EXPECT_EQ(TheRenderer().drawn_area, 0);
}

TEST_F(DrawImageTest, DrawnAreaCountsScaledPixelsAndIgnoresNonFiniteValues) {
  StartRenderer(BackendKind::kD3D9);
  DrawImage(0, 0, 0, 20, 10, 0, 0, 1, 1, nullptr, 0, 1, -2, 1.5f, nullptr, 0, 0, 0, 0, 0, 0);
  // The area uses the scale's magnitude: 20 * 10 * 2 * 1.5 = 600.
  EXPECT_EQ(TheRenderer().drawn_area, 600);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = std::numeric_limits<float>::max();
  DrawImage(0, 0, 0, nan, 10, 0, 0, 1, 1, nullptr, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
  DrawImage(0, 0, 0, huge, huge, 0, 0, 1, 1, nullptr, 0, 1, huge, huge, nullptr, 0, 0, 0, 0, 0, 0);
  // All three quads still reach the back end, yet drawn_area stays at least 600. A NaN total would
  // fail this comparison.
  EXPECT_GE(TheRenderer().drawn_area, 600);
  EXPECT_EQ(backend().draws.size(), 3u);
}

TEST_F(DrawImageTest, DrawBoxIsAnUntexturedQuadFromItsTopLeftCorner) {
  StartRenderer(BackendKind::kD3D9);
  const float red[3] = {1, 0, 0};
  DrawBox(10, 20, 0, 30, 40, 0, 1, 2, red);
  ASSERT_EQ(backend().draws.size(), 1u);
  const RecordedDraw& draw = backend().draws[0];
  EXPECT_EQ(draw.texture, 0u);
  const RenderVertex bottom_right = DesignVertex(draw.vertices[2], BackendKind::kD3D9);
  // The argument 2 before the colour scales both sides from the top-left corner: 10 + 30*2 = 70
  // and 20 + 40*2 = 100. Texture 0 marks the quad as untextured.
  EXPECT_FLOAT_EQ(bottom_right.x, 70);
  EXPECT_FLOAT_EQ(bottom_right.y, 100);
  EXPECT_EQ(bottom_right.color, 0xffff0000u);
}

TEST_F(DrawImageTest, DrawSpriteUsesTheSpritesRectangleAndHotspot) {
  StartRenderer(BackendKind::kD3D9);
  Texture* texture = CreateBlankTexture(256, 128, 0, 0, true, false, false, false, false);
  ASSERT_NE(texture, nullptr);
  texture->sprites.push_back(Sprite{"button", 64, 32, 32, 16, 16, 8});
  DrawSprite(texture, "button", 200, 100, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
  ASSERT_EQ(backend().draws.size(), 1u);
  const RecordedDraw& draw = backend().draws[0];
  EXPECT_EQ(draw.texture, texture->native_handle);
  // The D3D9 back end receives the half-texel offset of the bound texture.
  const RenderVertex top_left = DesignVertex(draw.vertices[0], BackendKind::kD3D9);
  const RenderVertex bottom_right = DesignVertex(draw.vertices[2], BackendKind::kD3D9);
  // The sprite's 32 x 16 rectangle at (64, 32), with hotspot (16, 8), drawn at (200, 100) spans x
  // 184 to 216 from y = 92. u runs from 64/256 to (64 + 32)/256, each plus half a texel.
  EXPECT_FLOAT_EQ(top_left.x, 184);
  EXPECT_FLOAT_EQ(top_left.y, 92);
  EXPECT_FLOAT_EQ(bottom_right.x, 216);
  EXPECT_FLOAT_EQ(top_left.u, 64.0f / 256 + 0.5f / 256);
  EXPECT_FLOAT_EQ(top_left.v, 32.0f / 128 + 0.5f / 128);
  EXPECT_FLOAT_EQ(bottom_right.u, 96.0f / 256 + 0.5f / 256);
  ReleaseTexture(texture);
}

TEST_F(DrawImageTest, OpenGLReceivesColoursAsRgbaBytesWithoutHalfTexel) {
  StartRenderer(BackendKind::kOpenGL);
  Texture* texture = CreateBlankTexture(64, 64, 0, 0, true, false, false, false, false);
  ASSERT_NE(texture, nullptr);
  const float colour[3] = {1.0f, 0.0f, 0.2f};  // 0x33 blue
  DrawImage(0, 0, 0, 64, 64, 0, 0, 1, 1, texture, 0, 1, 1, 1, colour, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(backend().draws.size(), 1u);
  // The raw vertex is checked, not DesignVertex, so a design z of 0 arrives as kEyeDistance. Blue
  // 0.2*255 = 51 = 0x33 sits in bits 16 to 23.
  const RenderVertex& sent = backend().draws[0].vertices[0];
  EXPECT_EQ(sent.color, 0xff3300ffu);  // memory order R, G, B, A
  EXPECT_FLOAT_EQ(sent.u, 0.0f);
  EXPECT_FLOAT_EQ(sent.z, kEyeDistance);
  ReleaseTexture(texture);
}

}  // namespace
}  // namespace quib::test
