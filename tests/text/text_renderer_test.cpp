// The bitmap-font text renderer on the recording back end: choosing a font, the font list,
// measuring, and the quads drawn page by page.
#include "text/text_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "diag/log.h"
#include "render/texture.h"
#include "render_test_support.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using test::GameFolder;
using test::Picture;
using test::RendererTest;

// Font size 10, no padding, character spacing 2. 'A' is glyph 0 on page 0 at (0, 0)-(8, 10),
// 'B' glyph 1 on page 1 at (8, 0)-(16, 10), 'R' glyph 2 on page 0 lies turned: (16, 0)-(6, 4).
// Each sits 8 above the base line and advances 8.
constexpr const char* kTwoPageFont =
    "<font 10 4 0 2 3 5\n"
    "<glyph 0 0 8 8 0 0 8 10\n"
    "<glyph 1 0 8 8 8 0 16 10\n"
    "<glyph 0 0 8 8 16 0 6 4\n"
    "<char A 0\n<char B 1\n<char R 2\n";

std::string OnePageFont(int size) {
  return "<font " + std::to_string(size) + " 4 0 2 3 5\n<glyph 0 0 8 8 0 0 8 10\n<char A 0\n";
}

class TextRendererTest : public RendererTest {
 protected:
  void SetUp() override { TheTextRenderer() = TextRenderer(); }
  void TearDown() override {
    ReleaseAllFonts();
    TheTextRenderer() = TextRenderer();
    RendererTest::TearDown();
  }

  // A font description with a 16 x 16 page picture for each page it names.
  void writeFont(const std::string& path, const std::string& description, int pages) {
    folder_.writeText(path, description);
    const std::string base = path.substr(0, path.rfind('.'));
    Picture picture(16, 16);
    for (int page = 0; page < pages; ++page) {
      const std::string name = pages == 1 ? base : base + "_" + std::to_string(page);
      test::WritePng(folder_ / (name + ".png"), picture, 4);
    }
  }

  // The recorded draw's vertices in design coordinates.
  static std::vector<RenderVertex> DesignVertices(const RecordedDraw& draw, BackendKind kind) {
    std::vector<RenderVertex> out;
    for (const RenderVertex& v : draw.vertices) out.push_back(DesignVertex(v, kind));
    return out;
  }

  GameFolder folder_;
  LogCapture log_;
};

TEST_F(TextRendererTest, PicksTheExactThenNextLargerThenNearestSmallerSize) {
  StartRenderer(BackendKind::kOpenGL);
  for (int size : {12, 18, 24}) {
    writeFont("fonts/Arial" + std::to_string(size) + ".txt", OnePageFont(size), 1);
  }
  writeFont("fonts/other20.txt", OnePageFont(20), 1);
  EXPECT_EQ(LoadFonts("fonts/*.txt"), 4);
  TextRenderer& renderer = TheTextRenderer();

  struct Pick {
    const char* name;
    int size;
    int picked;
  };
  const Pick picks[] = {{"arial", 18, 18}, {"ARIAL", 20, 24},  {"arial", 13, 18},
                        {"arial", 40, 24}, {"Arial20", 0, 24}, {"arial", 1, 12}};
  for (const Pick& pick : picks) {
    ASSERT_TRUE(SetFont(pick.name, pick.size)) << pick.name << " " << pick.size;
    ASSERT_NE(renderer.current_font, nullptr);
    EXPECT_EQ(renderer.current_font->family(), "arial");
    EXPECT_EQ(renderer.current_font->size(), pick.picked) << pick.name << " " << pick.size;
    const int wanted = pick.size > 0 ? pick.size : 20;
    EXPECT_FLOAT_EQ(renderer.current_scale, static_cast<float>(wanted) / pick.picked);
  }
  // Only the smaller font left: 20 takes 18 at 20/18.
  EXPECT_TRUE(ReleaseFont("arial24"));
  ASSERT_TRUE(SetFont("arial", 20));
  EXPECT_EQ(renderer.current_font->size(), 18);
  EXPECT_FLOAT_EQ(renderer.current_scale, 20.0f / 18.0f);
}

TEST_F(TextRendererTest, BadSizeOrUnknownFamilyWarnsAndLeavesNoFont) {
  StartRenderer(BackendKind::kOpenGL);
  writeFont("arial18.txt", OnePageFont(18), 1);
  ASSERT_NE(LoadFont("arial18.txt"), nullptr);
  TextRenderer& renderer = TheTextRenderer();

  ASSERT_TRUE(SetFont("arial", 18));
  EXPECT_FALSE(SetFont("Arial", 0));
  EXPECT_TRUE(log_.contains("Bad font size <name=arial, size=0>")) << log_.text();
  EXPECT_EQ(renderer.current_font, nullptr);

  ASSERT_TRUE(SetFont("arial", 18));
  EXPECT_FALSE(SetFont("arial0", -3));
  EXPECT_TRUE(log_.contains("Bad font size <name=arial0, size=-3>")) << log_.text();
  EXPECT_EQ(renderer.current_font, nullptr);

  ASSERT_TRUE(SetFont("arial", 18));
  EXPECT_FALSE(SetFont("Times", 18));
  EXPECT_TRUE(log_.contains("Font not found: times")) << log_.text();
  EXPECT_EQ(renderer.current_font, nullptr);
  const TextSize size = MeasureText("AAA", 0, 0, 0, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(size.width, 0);
  EXPECT_FLOAT_EQ(size.height, 0);
}

TEST_F(TextRendererTest, FontListLoadsOnceReplacesAndReleases) {
  StartRenderer(BackendKind::kOpenGL);
  writeFont("a/Arial18.txt", OnePageFont(18), 1);
  writeFont("b/arial18.txt", OnePageFont(18), 1);
  writeFont("a/arial24.txt", OnePageFont(24), 1);
  writeFont("a/bad.txt", "<font 10\n", 1);
  TextRenderer& renderer = TheTextRenderer();

  BitmapFont* first = LoadFont("a/Arial18.txt");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(log_.contains("Loaded font: a/Arial18.txt")) << log_.text();
  EXPECT_EQ(LoadFont("A/arial18.TXT"), first);  // the same name
  ASSERT_NE(LoadFont("a/arial24.txt"), nullptr);
  EXPECT_EQ(LoadFont("a/bad.txt"), nullptr);
  EXPECT_TRUE(log_.contains("Can't load font: a/bad.txt")) << log_.text();
  ASSERT_EQ(renderer.fonts.size(), 2u);

  // Same family and size: the new font takes the old one's place (and is no longer current).
  ASSERT_TRUE(SetFont("arial", 18));
  BitmapFont* second = LoadFont("b/arial18.txt");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(renderer.fonts.size(), 2u);
  EXPECT_EQ(renderer.fonts[0].get(), second);
  EXPECT_EQ(renderer.current_font, nullptr);

  EXPECT_FALSE(ReleaseFont("arial30"));
  EXPECT_FALSE(ReleaseFont("times"));
  EXPECT_TRUE(ReleaseFont("Arial"));
  EXPECT_TRUE(renderer.fonts.empty());
}

TEST_F(TextRendererTest, MissingPageImageIsFatal) {
  StartRenderer(BackendKind::kOpenGL);
  writeFont("two.txt", kTwoPageFont, 1);  // writes "two.png", but the font wants two_0, two_1
  ASSERT_NE(LoadFont("two.txt"), nullptr);
  EXPECT_THROW(SetFont("two", 10), ErrorException);
}

TEST_F(TextRendererTest, MeasuresInScreenPixels) {
  StartRenderer(BackendKind::kOpenGL);
  writeFont("blocks10.txt", kTwoPageFont, 2);
  ASSERT_NE(LoadFont("blocks10.txt"), nullptr);
  ASSERT_TRUE(SetFont("blocks", 20));
  // "AB" is 8 + 2 + 8 = 18 font pixels wide, one line is 10 high; at scale 2 both double.
  TextSize size = MeasureText("AB", 0, 0, 0, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(size.width, 36);
  EXPECT_FLOAT_EQ(size.height, 20);
  // The box is in screen pixels: 30 of them are 15 font pixels, so "B" wraps.
  size = MeasureText("A B", 30, 0, 0, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(size.width, 16);
  EXPECT_FLOAT_EQ(size.height, 2 * (13 + 10));
}

TEST_F(TextRendererTest, DrawsEachPageOnceWithAlphaBlendingAndUnbinds) {
  StartRenderer(BackendKind::kOpenGL);
  writeFont("blocks10.txt", kTwoPageFont, 2);
  ASSERT_NE(LoadFont("blocks10.txt"), nullptr);
  ASSERT_TRUE(SetFont("blocks", 10));
  const BitmapFont& font = *TheTextRenderer().current_font;
  ASSERT_EQ(font.pages().size(), 2u);
  TextRenderer& renderer = TheTextRenderer();
  renderer.position_x = 100;
  renderer.position_y = 50;
  SetBlendMode(BlendMode::kAdd);
  backend().clearRecording();

  RenderText("ABA", 0x80FF0000u, 0, 0, 0);
  ASSERT_EQ(backend().draws.size(), 2u);
  const RecordedDraw& page0 = backend().draws[0];
  const RecordedDraw& page1 = backend().draws[1];
  EXPECT_EQ(page0.texture, font.pages()[0]->native_handle);
  EXPECT_EQ(page1.texture, font.pages()[1]->native_handle);
  EXPECT_EQ(page0.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(page1.indices.size(), 6u);
  for (const RecordedDraw* draw : {&page0, &page1}) {
    EXPECT_TRUE(draw->blend_enabled);
    EXPECT_EQ(draw->blend_source, kBlendSrcAlpha);
    EXPECT_EQ(draw->blend_destination, kBlendInvSrcAlpha);
  }
  EXPECT_EQ(backend().bound_texture, 0u);

  // The first 'A' fills (100, 50)-(108, 60) with the whole rectangle (0, 0)-(8, 10) of its
  // 16 x 16 page; the second 'A' starts two steps of 10 further right.
  const std::vector<RenderVertex> a = DesignVertices(page0, BackendKind::kOpenGL);
  ASSERT_EQ(a.size(), 8u);
  const float corners[4][4] = {
      {100, 50, 0, 0}, {108, 50, 0.5f, 0}, {108, 60, 0.5f, 0.625f}, {100, 60, 0, 0.625f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(a[i].x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(a[i].y, corners[i][1]) << i;
    EXPECT_FLOAT_EQ(a[i].u, corners[i][2]) << i;
    EXPECT_FLOAT_EQ(a[i].v, corners[i][3]) << i;
    EXPECT_EQ(a[i].color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(a[4 + i].x, corners[i][0] + 20) << i;
  }
  const std::vector<RenderVertex> b = DesignVertices(page1, BackendKind::kOpenGL);
  EXPECT_FLOAT_EQ(b[0].x, 110);
  EXPECT_FLOAT_EQ(b[0].u, 0.5f);
  EXPECT_FLOAT_EQ(b[2].u, 1.0f);

  // Drawn again without text: the same quads in the new colour.
  backend().clearRecording();
  RenderText(std::nullopt, 0xFF00FF00u, 0, 0, 0);
  ASSERT_EQ(backend().draws.size(), 2u);
  const std::vector<RenderVertex> again = DesignVertices(backend().draws[0], BackendKind::kOpenGL);
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_FLOAT_EQ(again[i].x, a[i].x);
    EXPECT_EQ(again[i].color, 0xFF00FF00u);
  }
}

TEST_F(TextRendererTest, LastLayoutIsRedrawnOnlyWithItsOwnFont) {
  StartRenderer(BackendKind::kOpenGL);
  writeFont("blocks10.txt", kTwoPageFont, 2);
  writeFont("small10.txt", OnePageFont(10), 1);
  ASSERT_NE(LoadFont("blocks10.txt"), nullptr);
  ASSERT_NE(LoadFont("small10.txt"), nullptr);
  ASSERT_TRUE(SetFont("blocks", 10));
  RenderText("RRR", 0xFFFFFFFFu, 0, 0, 0);  // glyph 2, which the one-glyph font lacks

  // Another font: the old glyph numbers are not drawn with it.
  ASSERT_TRUE(SetFont("small", 10));
  backend().clearRecording();
  RenderText(std::nullopt, 0xFF00FF00u, 0, 0, 0);
  EXPECT_TRUE(backend().draws.empty());

  // The layout's font released while another is current: nothing is left to redraw.
  ASSERT_TRUE(SetFont("blocks", 10));
  RenderText("RRR", 0xFFFFFFFFu, 0, 0, 0);
  ASSERT_TRUE(SetFont("small", 10));
  ASSERT_TRUE(ReleaseFont("blocks"));
  backend().clearRecording();
  RenderText(std::nullopt, 0xFF00FF00u, 0, 0, 0);
  EXPECT_TRUE(backend().draws.empty());
  EXPECT_TRUE(TheTextRenderer().layout.glyphs.empty());

  // Back on its own font the last text is drawn again.
  ASSERT_TRUE(SetFont("small", 10));
  RenderText("AA", 0xFFFFFFFFu, 0, 0, 0);
  backend().clearRecording();
  RenderText(std::nullopt, 0xFF00FF00u, 0, 0, 0);
  ASSERT_EQ(backend().draws.size(), 1u);
  EXPECT_EQ(backend().draws[0].vertices.size(), 8u);
}

TEST_F(TextRendererTest, ScalesAndTurnsAboutTheDrawingPosition) {
  StartRenderer(BackendKind::kOpenGL);
  writeFont("blocks10.txt", kTwoPageFont, 2);
  ASSERT_NE(LoadFont("blocks10.txt"), nullptr);
  ASSERT_TRUE(SetFont("blocks", 20));  // scale 2
  TextRenderer& renderer = TheTextRenderer();
  renderer.position_x = 200;
  renderer.position_y = 100;
  renderer.scale_x = 1.5f;  // the caller's own scale on top
  renderer.angle = 90;      // clockwise: x runs down the screen
  backend().clearRecording();
  RenderText("AA", 0xFFFFFFFFu, 0, 0, 0);
  ASSERT_EQ(backend().draws.size(), 1u);
  const std::vector<RenderVertex> v = DesignVertices(backend().draws[0], BackendKind::kOpenGL);
  ASSERT_EQ(v.size(), 8u);
  // Unturned, the second 'A' would span x 200 + 30 .. 200 + 54 and y 100 .. 120.
  EXPECT_NEAR(v[4].x, 200, 1e-3);
  EXPECT_NEAR(v[4].y, 130, 1e-3);
  EXPECT_NEAR(v[6].x, 180, 1e-3);
  EXPECT_NEAR(v[6].y, 154, 1e-3);
}

TEST_F(TextRendererTest, TurnedGlyphsTakeTheirCornersInTurn) {
  for (BackendKind kind : {BackendKind::kOpenGL, BackendKind::kD3D9}) {
    StartRenderer(kind);
    writeFont("blocks10.txt", kTwoPageFont, 2);
    ASSERT_NE(LoadFont("blocks10.txt"), nullptr);
    ASSERT_TRUE(SetFont("blocks", 10));
    backend().clearRecording();
    RenderText("R", 0xFFFFFFFFu, 0, 0, 0);
    ASSERT_EQ(backend().draws.size(), 1u);
    const std::vector<RenderVertex>& v = backend().draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // (16, 0)-(6, 4) on a 16 x 16 page: u runs 1 -> 0.375, v 0 -> 0.25; corner 3 takes
    // (u1, v0) and corner 1 (u0, v1). On Direct3D the page is sampled half a texel along the
    // glyph's direction: back along u, forward along v.
    const float half = kind == BackendKind::kD3D9 ? 0.5f / 16 : 0.0f;
    const float expected[4][2] = {{1 - half, 0 + half},
                                  {1 - half, 0.25f + half},
                                  {0.375f - half, 0.25f + half},
                                  {0.375f - half, 0 + half}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i].u, expected[i][0]) << "corner " << i;
      EXPECT_FLOAT_EQ(v[i].v, expected[i][1]) << "corner " << i;
    }
    ReleaseAllFonts();
    ReleaseAllTextures();
    RendererTest::TearDown();
  }
}

}  // namespace
}  // namespace quib
