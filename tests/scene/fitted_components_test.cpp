// Rectangle, fluid box and text components on the recording back end: sizes, pivots, fitting
// around siblings, the nine-slice layout and its quads, mirroring, text measured with a
// bitmap font under the font scaling factor, and text on the TrueType path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/engine_config.h"
#include "diag/log.h"
#include "render/render_color.h"
#include "scene/fluid_box_component.h"
#include "scene/rectangle_component.h"
#include "scene/text_component.h"
#include "scene_render_support.h"
#include "text/font_scaling.h"
#include "text/text_renderer.h"
#include "text/true_text.h"

namespace quib::test {
namespace {

// The texture coordinate shift of the recording back end's vertices for a 64-pixel texture.
constexpr double kHalfTexel = 0.5 / 64 + 1e-4;

struct QuadBox {
  float left, top, right, bottom;
  float u_at_left;  // u of a vertex on the left edge
  float u_min, u_max;
};

QuadBox QuadAt(const RecordedDraw& draw, size_t quad) {
  QuadBox box{1e9f, 1e9f, -1e9f, -1e9f, 0, 1e9f, -1e9f};
  for (size_t i = quad * 4; i < quad * 4 + 4; ++i) {
    RenderVertex v = RendererHarness::DesignVertex(draw.vertices[i], BackendKind::kD3D9);
    if (v.x < box.left) {
      box.left = v.x;
      box.u_at_left = v.u;
    }
    box.top = std::min(box.top, v.y);
    box.right = std::max(box.right, v.x);
    box.bottom = std::max(box.bottom, v.y);
    box.u_min = std::min(box.u_min, v.u);
    box.u_max = std::max(box.u_max, v.u);
  }
  return box;
}

// A 64 x 64 frame: corners 24 x 24, middle column 16 wide, middle row 16 high; the area is the
// whole picture with its hotspot in the middle.
constexpr const char* kFrameAtlas =
    "lt 0 0 24 24 0 0\nmt 24 0 16 24 0 0\nrt 40 0 24 24 0 0\n"
    "lm 0 24 24 16 0 0\nmm 24 24 16 16 0 0\nrm 40 24 24 16 0 0\n"
    "lb 0 40 24 24 0 0\nmb 24 40 16 24 0 0\nrb 40 40 24 24 0 0\n"
    "area 0 0 64 64 32 32\n";

// A 48 x 48 frame whose middle column has no width.
constexpr const char* kThinAtlas =
    "lt 0 0 24 24 0 0\nmt 24 0 0 24 0 0\nrt 24 0 24 24 0 0\n"
    "lm 0 24 24 16 0 0\nmm 24 24 0 16 0 0\nrm 24 24 24 16 0 0\n"
    "lb 0 32 24 16 0 0\nmb 24 32 0 16 0 0\nrb 24 32 24 16 0 0\n"
    "area 0 0 48 48 0 0\n";

class FittedComponentTest : public SceneRenderTest {
 protected:
  void SetUp() override {
    SceneRenderTest::SetUp();
    WritePng(*folder_ / "frame.png", Picture(64, 64), 4);
    folder_->writeText("frame.txt", kFrameAtlas);
    WritePng(*folder_ / "thin.png", Picture(64, 64), 4);
    folder_->writeText("thin.txt", kThinAtlas);
    Run(R"(
      function attach(object, class, settings)
        local c = class()
        object:attach_component(c)
        c:setup(settings)
        return c
      end
      function size(c) return table.concat({c:size()}, ',') end
      function center(c) return table.concat({c:center_position()}, ',') end
    )");
  }
};

TEST_F(FittedComponentTest, RectangleSizePivotAndResize) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    r = attach(o, RectangleComponent, {w = 20, h = 10, cx = 10, cy = 5})
    half = attach(o, RectangleComponent, {w = 20, cx = 3, cy = 4})
    r:set_size(40, 10)
    ev(size(r), center(r), size(half))
    half:set_size(10, 10)
    ev(size(half), center(half))
    r:set_size()
    ev(size(r), center(r))
    r:set_size(30, 30)
    ev(size(r), center(r))
  )");
  // A rectangle with "w" but no "h" stays 0 x 0; a side of size 0 keeps its centre, so the
  // centre stays finite after a resize through 0.
  EXPECT_EQ(Events(), "40,10:20,5:0,0 10,10:3,4 0,0:0,0 30,30:0,0");
}

TEST_F(FittedComponentTest, RectangleFitsASiblingPlusPaddingAndOnlyGrows) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    b = attach(o, BitmapComponent, {bitmap = 'sheet.png', sprite = 'wide'})  -- 64 x 16
    r = attach(o, RectangleComponent, {w = 10, h = 30, fit_to_component = 'bitmap',
                                       padding = 4})
    all = attach(o, RectangleComponent, {fit_to_component = '*', id = 'all'})
    ev(size(r), size(all))
    o:prepare_components()
    ev(size(r), size(all))
  )");
  // Nothing is fitted before prepare_components. "*" takes the union of the bitmap
  // (-32, -8)-(32, 8) and the rectangles, r being fitted first to (0, 0)-(72, 30).
  EXPECT_EQ(Events(), "10,30:0,0 72,30:104,38");
}

TEST_F(FittedComponentTest, AFitTargetThatNamesNoComponentIsFatal) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    r = attach(o, RectangleComponent, {fit_to_component = 'nope'})
    f = attach(o, FluidBoxComponent, {bitmap = 'frame.png', fit_to_component = 'nope'})
  )");
  EXPECT_THROW(Run("o:prepare_components()"), ErrorException);
  EXPECT_EQ(LogCount("rectangle/fit_to_component: component nope not found"), 1);
}

TEST_F(FittedComponentTest, AResizeRefitsTheObjectsHitShape) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    r = attach(o, RectangleComponent, {w = 10, h = 10, cx = 5, cy = 5})
    shape = BoxShapeComponent()
    o:attach_component(shape)
    r:set_size(40, 20)
    ev(table.concat({shape:box()}, ','))
  )");
  EXPECT_EQ(Events(), "-20,-10,20,10");
}

TEST_F(FittedComponentTest, RectangleDrawsOneUntintedQuadAboutItsPivot) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100, scale = 2})
    r = attach(o, RectangleComponent, {w = 20, h = 10, cx = 10, cy = 5, color = 'ff0000'})
  )");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].texture, 0u);
  ASSERT_EQ(backend().draws[0].vertices.size(), 4u);
  QuadBox quad = QuadAt(backend().draws[0], 0);
  EXPECT_NEAR(quad.left, 80, 0.01);
  EXPECT_NEAR(quad.top, 90, 0.01);
  EXPECT_NEAR(quad.right, 120, 0.01);
  EXPECT_NEAR(quad.bottom, 110, 0.01);
  EXPECT_EQ(backend().draws[0].vertices[0].color, 0xffff0000u);
}

TEST_F(FittedComponentTest, NineSliceStretchesTheMiddleAndDrawsNineQuads) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 200, y = 200})
    f = attach(o, FluidBoxComponent, {bitmap = 'frame.png', w = 100, h = 40})
    ev(size(f), center(f))
  )");
  // fx = (100 - 64 + 16) / 16 = 3.25 keeps the width; 40 is below the area: height 64. The
  // default centre is the area's hotspot scaled to the size.
  EXPECT_EQ(Events(), "100,64:50,32");
  auto* box = Global<FluidBoxComponent>("f");
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->cell(1, 0).stretch_x, 3.25f);
  EXPECT_FLOAT_EQ(box->cell(1, 1).stretch_y, 1.0f);
  EXPECT_FLOAT_EQ(box->cell(0, 0).stretch_x, 1.0f);
  EXPECT_FLOAT_EQ(box->cell(1, 2).drawn_width, 52.0f);

  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  ASSERT_EQ(backend().draws[0].vertices.size(), 36u);
  const float lefts[3] = {150, 174, 226};
  const float widths[3] = {24, 52, 24};
  const float tops[3] = {168, 192, 208};
  const float heights[3] = {24, 16, 24};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      QuadBox quad = QuadAt(backend().draws[0], static_cast<size_t>(row * 3 + column));
      EXPECT_NEAR(quad.left, lefts[column], 0.01) << row << ", " << column;
      EXPECT_NEAR(quad.right - quad.left, widths[column], 0.01) << row << ", " << column;
      EXPECT_NEAR(quad.top, tops[row], 0.01) << row << ", " << column;
      EXPECT_NEAR(quad.bottom - quad.top, heights[row], 0.01) << row << ", " << column;
    }
  }
  // The middle column is one quad over the middle sprite, not tiles (within the half texel
  // the back end shifts).
  QuadBox middle = QuadAt(backend().draws[0], 1);
  EXPECT_NEAR(middle.u_min, 24.0 / 64, kHalfTexel);
  EXPECT_NEAR(middle.u_max, 40.0 / 64, kHalfTexel);
}

TEST_F(FittedComponentTest, NineSliceSizesSnapToTheAreaAndRoundCellsUp) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    f = attach(o, FluidBoxComponent, {bitmap = 'frame.png'})
    ev(size(f), center(f))
    f:set_size(10, -5)
    ev(size(f))
    f:set_size(70.5, 64)
    ev(size(f))
    thin = attach(o, FluidBoxComponent, {bitmap = 'thin.png', id = 'thin'})
    thin:set_size(200, 100)
    ev(size(thin))
  )");
  // A zero-width middle column cannot stretch: the width stays the area's, the height grows.
  EXPECT_EQ(Events(), "64,64:32,32 64,64 70.5,64 48,100");
  auto* box = Global<FluidBoxComponent>("f");
  ASSERT_NE(box, nullptr);
  // 16 x 1.40625 = 22.5 source pixels are drawn as 23.
  EXPECT_FLOAT_EQ(box->cell(1, 0).drawn_width, 23.0f);
  EXPECT_FLOAT_EQ(box->cell(0, 0).drawn_width, 24.0f);
}

TEST_F(FittedComponentTest, MirroringSwapsCellsAndTextureCoordinates) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 200, y = 200})
    f = attach(o, FluidBoxComponent, {bitmap = 'frame.png', mirror_x = true, w = 100,
                                      cx = 10, cy = 20})
    ev(size(f), center(f))
    f:set_center_position(10, 20)
    ev(center(f))
  )");
  EXPECT_EQ(Events(), "100,64:90,20 10,20");
  auto* box = Global<FluidBoxComponent>("f");
  ASSERT_NE(box, nullptr);
  // The left column shows the right sprites, flipped: u runs from the sprite's right edge.
  EXPECT_FLOAT_EQ(box->cell(0, 0).u0, 1.0f);
  EXPECT_FLOAT_EQ(box->cell(0, 0).u1, 40.0f / 64);
  EXPECT_FLOAT_EQ(box->cell(2, 0).u0, 24.0f / 64);
  EXPECT_FLOAT_EQ(box->cell(2, 0).u1, 0.0f);
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  QuadBox first = QuadAt(backend().draws[0], 0);
  EXPECT_NEAR(first.left, 200 - 10, 0.01);
  EXPECT_NEAR(first.u_at_left, 1.0, kHalfTexel);
}

TEST_F(FittedComponentTest, AFluidBoxFitsTextAndWithoutTextureIsFatal) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    b = attach(o, BitmapComponent, {bitmap = 'plain.png'})  -- 32 x 32 about 0, 0
    f = attach(o, FluidBoxComponent, {bitmap = 'frame.png', fit_to_component = 'bitmap',
                                      padding = 40})
    o:prepare_components()
    ev(size(f), center(f))
  )");
  // 32 + 80 = 112 wide and high; the centre keeps its relative place (the middle).
  EXPECT_EQ(Events(), "112,112:56,56");
  Run("bad = FluidBoxComponent()");
  EXPECT_THROW(Run("bad:setup{w = 10}"), ErrorException);
  EXPECT_EQ(LogCount("FluidBoxComponent is missing texture definition"), 1);
}

// Text with a bitmap font: one glyph 'A' of 8 x 10 on a 16 x 16 page.
class TextComponentTest : public FittedComponentTest {
 protected:
  void SetUp() override {
    FittedComponentTest::SetUp();
    TheTextRenderer() = TextRenderer();
    SetFontScalingFactor(1);
    for (int size : {10, 20}) {
      std::string name = "blocks" + std::to_string(size);
      folder_->writeText(name + ".txt", "<font " + std::to_string(size) +
                                            " 4 0 2 3 5\n<glyph 0 0 8 8 0 0 8 10\n<char A 0\n");
      WritePng(*folder_ / (name + ".png"), Picture(16, 16), 4);
    }
    Run("gfx_load_font('blocks*.txt')");
  }
  void TearDown() override {
    SetFontScalingFactor(1);
    // The fonts' page textures go before the renderer that holds them.
    ReleaseAllFonts();
    TheTextRenderer() = TextRenderer();
    FittedComponentTest::TearDown();
  }
};

TEST_F(TextComponentTest, TextIsMeasuredOnlyWhenLaidOut) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    t = attach(o, TextComponent, {font = 'blocks10', text = 'AAA', align = 'center'})
    ev(size(t), t:text(), t:font())
    o:prepare_components()
    local w, h = gfx_text_size('blocks10', 'AAA')
    ev(size(t) == w .. ',' .. h, w > 0, center(t))
    t:set_text('A')
    local w1 = gfx_text_size('blocks10', 'A')
    ev(t:width() == w1, w1 < w)
  )");
  EXPECT_EQ(Events(), "0,0:AAA:blocks10 true:true:0,0 true:true");
}

TEST_F(TextComponentTest, TheFontScalingFactorRenamesTheFontAndScalesTheSize) {
  Run(R"(
    gfx_global_font_scaling(0.5)
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100})
    t = attach(o, TextComponent, {font = 'blocks20', max_width = 300, text = 'A'})
    t:set_text('AA')
    local w, h = gfx_text_size('blocks10', 'AA')
    ev(t:font(), t:width() == 2 * w, t:height() == 2 * h)
  )");
  EXPECT_EQ(Events(), "blocks10:true:true");
  auto* text = Global<TextComponent>("t");
  ASSERT_NE(text, nullptr);
  EXPECT_FLOAT_EQ(text->maxWidth(), 150);
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  ASSERT_EQ(backend().draws[0].vertices.size(), 8u);
  // The 8 pixel glyphs of the half-size font are drawn twice as large.
  QuadBox glyph = QuadAt(backend().draws[0], 0);
  EXPECT_NEAR(glyph.right - glyph.left, 16, 0.01);
}

// Text with a TrueType font ("true_text" on): DejaVu Sans from Debian.
class TrueTextComponentTest : public FittedComponentTest {
 protected:
  void SetUp() override {
    FittedComponentTest::SetUp();
    saved_true_text_ = g_config.true_text;
    g_config.true_text = true;
    std::filesystem::create_directories(*folder_ / "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               *folder_ / "fonts/dejavu.ttf");
    TrueTextInit();
  }
  void TearDown() override {
    TrueTextDestroy();  // the cache texture goes before the renderer
    g_config.true_text = saved_true_text_;
    FittedComponentTest::TearDown();
  }
  bool saved_true_text_ = false;
};

TEST_F(TrueTextComponentTest, LaysOutAndDrawsAtTheFontSizeTimesTheScaleX) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100, scale_x = 2, scale_y = 3})
    t = attach(o, TextComponent, {font = 'dejavu20', text = 'Hello there', max_width = 60,
                                  align = 'center'})
  )");
  RenderScene();  // the world transform is current from here on
  Run(R"(
    t:set_text('Hello there')
    -- laid out with dejavu at 40 in a box of 120, measured back at scale 2
    local w, h = gfx_text_size('dejavu40', 'Hello there', 'center', 120, 0)
    ev(t:width(), t:height() == h / 2, h > 0, w)
  )");
  // Two centred lines are as wide as the box.
  EXPECT_EQ(Events(), "60:true:true:120");
  RenderScene();
  ASSERT_EQ(backend().draws.size(), 1u);
  const QuadBox quad = QuadAt(backend().draws[0], 0);
  auto* text = Global<TextComponent>("t");
  ASSERT_NE(text, nullptr);
  // Drawn at the laid-out size: twice the component's size; the scale y is not used.
  EXPECT_NEAR(quad.right - quad.left, 2 * text->width(), 1.0f);
  EXPECT_NEAR(quad.bottom - quad.top, 2 * text->height(), 1.0f);
  // Centred lines about the object's x.
  EXPECT_NEAR((quad.left + quad.right) / 2, 100.0f, 1.0f);
}

TEST_F(TrueTextComponentTest, AScaleOfZeroGivesNoSizeAndDrawsNothing) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100, scale_x = 0})
    t = attach(o, TextComponent, {font = 'dejavu20', text = 'Hello'})
  )");
  RenderScene();
  Run("t:set_text('Hello') ev(size(t))");
  EXPECT_EQ(Events(), "0,0");
  RenderScene();
  EXPECT_TRUE(backend().draws.empty());
}

TEST(FontScalingTest, FontNamesFollowTheFactor) {
  struct Case {
    const char* name;
    float factor;
    const char* scaled;
  };
  const Case cases[] = {
      {"arial24", 0.5f, "arial12"}, {"system", 0.5f, "system0"}, {"12", 0.5f, "12"},
      {"arial24", 1.05f, "arial24"}, {"arial24", 0.9f, "arial24"}, {"arial7", 0.5f, "arial3"},
      {"arial24", 2.0f, "arial48"}, {"", 0.5f, ""},           {"a1b24", 0.25f, "a1b6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleFontName(c.name, c.factor), c.scaled) << c.name << " x " << c.factor;
  }
  EXPECT_EQ(ScaleFontName("arial24", std::numeric_limits<float>::quiet_NaN()), "arial24");
  EXPECT_EQ(ScaleFontName("arial24", -1), "arial0");
}

}  // namespace
}  // namespace quib::test
