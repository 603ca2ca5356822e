// TrueType text with Debian's DejaVu Sans and WenQuanYi Micro Hei: descriptors and lengths,
// metrics and kerning, layer effects on the composed picture, the text cache (hits, regions,
// eviction, refusal of texts larger than the cache) and the quad drawn from the cache texture.
#include "text/true_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "base/engine_config.h"
#include "diag/log.h"
#include "render/image/surface.h"
#include "render_test_support.h"
#include "support/log_capture.h"
#include "text/max_rects_packer.h"
#include "text/true_text_layout.h"

namespace quib {
namespace {

using test::GameFolder;
using test::RendererTest;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Fixture for the TrueType tests: it turns the true-text setting on and puts fonts/dejavu.ttf in
// the game folder before every test, so the name "dejavu" always finds a plain face with no
// descriptor.
class TrueTextTest : public RendererTest {
 protected:
  void SetUp() override {
    // The global setting is saved here and restored in TearDown, so one test's value never carries
    // into the next.
    saved_true_text_ = g_config.true_text;
    g_config.true_text = true;
    std::filesystem::create_directories(folder_ / "fonts");
    std::filesystem::copy_file(kDejaVu, folder_ / "fonts/dejavu.ttf");
  }
  void TearDown() override {
    // TrueTextDestroy deletes the cache texture through the back end (the restart test checks
    // this), so it runs before the base class tears the renderer down.
    TrueTextDestroy();
    g_config.true_text = saved_true_text_;
    RendererTest::TearDown();
  }

  // Copies another font into the game folder under the given relative name; copy_file with default
  // options throws if the target already exists, so each name can be copied only once per test.
  void copyFont(const char* from, const std::string& to) {
    std::filesystem::copy_file(from, folder_ / to);
  }

  // Alpha of the composed picture's pixel.
  static int AlphaAt(const ComposedText& text, int x, int y) {
    // Pixels are four bytes with rows packed at `width` and no padding; for x 3, y 2 in a 10-wide
    // picture this reads byte (2 * 10 + 3) * 4 + 3 = 95.
    return text.rgba[(static_cast<size_t>(y) * text.width + x) * 4 + 3];
  }
  // Sums every alpha byte as a measure of total ink; starting at index 3 and stepping by 4 visits
  // only the alpha bytes.
  static long CoverageSum(const ComposedText& text) {
    long sum = 0;
    for (size_t i = 3; i < text.rgba.size(); i += 4) sum += text.rgba[i];
    return sum;
  }

  GameFolder folder_;
  // Captures log messages so tests can check warnings with contains().
  LogCapture log_;
  bool saved_true_text_ = false;
};

TEST(TextLengthTest, ReadsValueAndUnit) {
  LogCapture log;
  struct Case {
    const char* text;
    float value;
    LengthUnit unit;
  };
  // A bare number is pixels, and trailing spaces are ignored. A unit with no number gives 0 px.
  // nan and inf give 0 px. 1e39, beyond float's range, gives 0 but keeps its em unit.
  const Case cases[] = {{"5", 5.0f, LengthUnit::kPx},       {"0.5em", 0.5f, LengthUnit::kEm},
                        {"3dp  ", 3.0f, LengthUnit::kDp},   {"12px", 12.0f, LengthUnit::kPx},
                        {"em", 0.0f, LengthUnit::kPx},      {"-2.5px", -2.5f, LengthUnit::kPx},
                        {"nan", 0.0f, LengthUnit::kPx},     {"inf", 0.0f, LengthUnit::kPx},
                        {"1e39em", 0.0f, LengthUnit::kEm}};
  for (const Case& c : cases) {
    const TextLength length = ParseTextLength(c.text);
    EXPECT_FLOAT_EQ(length.value, c.value) << c.text;
    EXPECT_EQ(length.unit, c.unit) << c.text;
  }
  // At least one of the non-finite cases must have logged this warning.
  EXPECT_TRUE(log.contains("not a finite number"));
  // em is size x 100 / 72: paragraph spacing 0.5em at size 36 is 25 pixels.
  EXPECT_FLOAT_EQ(LengthPixels(ParseTextLength("0.5em"), 36.0f, 1.0f), 25.0f);
  // dp ignores the size and scales by the third argument: 4 x 1.5 = 6 pixels.
  EXPECT_FLOAT_EQ(LengthPixels(ParseTextLength("4dp"), 36.0f, 1.5f), 6.0f);
}

TEST(FontNameTest, SplitsTrailingDigits) {
  // Trailing digits are the size, so "arial24" is arial at 24; with no digits the size defaults to
  // 10.
  EXPECT_EQ(ParseFontName("arial24").name, "arial");
  EXPECT_FLOAT_EQ(ParseFontName("arial24").size, 24.0f);
  EXPECT_EQ(ParseFontName("arial").name, "arial");
  EXPECT_FLOAT_EQ(ParseFontName("arial").size, 10.0f);
}

TEST_F(TrueTextTest, MetricsComeFromTheFaceAtTheRequestedSize) {
  TrueText_Font* font = GetTrueTextFont("dejavu", 36.0f);
  // prepare() is called before line_height, descender or advance is read.
  font->prepare();
  // DejaVu Sans: ascender 0.928, descender -0.236, height 1.164 of the em.
  EXPECT_NEAR(font->line_height, 36.0f * 1.164f, 1.5f);
  EXPECT_NEAR(font->descender, -36.0f * 0.236f, 1.5f);
  // An M is about 0.863 em wide, which is 31.1 pixels at size 36.
  EXPECT_NEAR(font->advance(u'M'), 36.0f * 0.863f, 1.0f);
  // Faces are opened once, whatever the size.
  GetTrueTextFont("dejavu", 12.0f)->prepare();
  // The 12-pixel font reuses the face already opened for size 36, so the count stays at one.
  EXPECT_EQ(OpenFaceCount(), 1);
  // The measured single line: the advances, and line height minus the descender.
  const TrueTextSize size = MeasureTrueText(*font, "MM", 0.0f, 0.0f, 0);
  EXPECT_NEAR(size.width, 2.0f * font->advance(u'M'), 0.01f);
  // The descender is negative, so the height is line_height plus its magnitude: at 36 that is
  // about 41.9 + 8.5 = 50.4 pixels.
  EXPECT_NEAR(size.height, font->line_height - font->descender, 0.01f);
}

TEST_F(TrueTextTest, KerningPairsPullGlyphsTogether) {
  TrueText_Font* font = GetTrueTextFont("dejavu", 48.0f);
  font->prepare();
  // kerning(c) pairs c with the character given before it and then remembers c; forgetPrevious
  // clears that memory, so the next call has no pair.
  font->forgetPrevious();
  EXPECT_EQ(font->kerning(u'A'), 0.0f);
  EXPECT_LT(font->kerning(u'V'), -1.0f);  // "AV" is a kerning pair
  font->forgetPrevious();
  // This first H only sets the previous character; the call below forms the pair "HH".
  font->kerning(u'H');
  EXPECT_EQ(font->kerning(u'H'), 0.0f);  // "HH" is not
  // The composed "AV" ends further left than the same glyphs without kerning would.
  MeasureTrueText(*font, "AV", 0.0f, 0.0f, 0);
  const ComposedText av = LastComposedText();
  int rightmost = 0;
  for (int y = 0; y < av.height; ++y)
    for (int x = 0; x < av.width; ++x)
      if (AlphaAt(av, x, y) > 0) rightmost = std::max(rightmost, x);
  // More than four empty columns must remain at the right edge of the picture: the V was moved
  // left of where the picture's width leaves room for it.
  EXPECT_LT(rightmost, av.width - 4);
}

TEST_F(TrueTextTest, ShadowLayerGrowsThePictureAndDarkensBelowRight) {
  // The descriptor names the face and gives two layers: a black one shifted 2 right and 2 down
  // with blur 2, and a white one with no offset.
  folder_.writeText("fonts/shadow.fn2",
                    "font = \"fonts/dejavu.ttf\"\n"
                    "layers [ { color = \"#000000\" x = 2 y = 2 blur = 2 }"
                    " { color = \"#ffffff\" } ]\n");
  TrueText_Font* plain = GetTrueTextFont("dejavu", 32.0f);
  TrueText_Font* shadow = GetTrueTextFont("shadow", 32.0f);
  const TrueTextSize plain_size = MeasureTrueText(*plain, "Hi", 0.0f, 0.0f, 0);
  const ComposedText plain_picture = LastComposedText();
  const TrueTextSize shadow_size = MeasureTrueText(*shadow, "Hi", 0.0f, 0.0f, 0);
  const ComposedText shadow_picture = LastComposedText();
  // Each size grows by 4, which is the layer offset of 2 plus the blur of 2.
  EXPECT_FLOAT_EQ(shadow_size.width, plain_size.width + 4.0f);
  EXPECT_FLOAT_EQ(shadow_size.height, plain_size.height + 4.0f);
  EXPECT_GT(CoverageSum(shadow_picture), CoverageSum(plain_picture));
  // Below the bottom of the H's left stem lies shadow: covered, and dark.
  bool found_dark = false;
  for (int y = 0; y < shadow_picture.height && !found_dark; ++y) {
    for (int x = 0; x < shadow_picture.width; ++x) {
      const uint8_t* p = &shadow_picture.rgba[(static_cast<size_t>(y) * shadow_picture.width + x) * 4];
      // Dark means covered (alpha above 64) with R, G and B each under 80; only the black layer
      // can give such a pixel.
      if (p[3] > 64 && p[0] < 80 && p[1] < 80 && p[2] < 80) {
        found_dark = true;
        break;
      }
    }
  }
  EXPECT_TRUE(found_dark);
  // The plain picture is white wherever it is covered.
  for (size_t i = 0; i < plain_picture.rgba.size(); i += 4) {
    if (plain_picture.rgba[i + 3] > 0) {
      ASSERT_EQ(plain_picture.rgba[i], 255);
    }
  }
}

TEST_F(TrueTextTest, OutlineLayerDrawsOnlyABandAroundTheContours) {
  // A single layer with an outline of 2 and no color.
  folder_.writeText("fonts/ring.fn2", "font = \"fonts/dejavu.ttf\" layers [ { outline = 2 } ]\n");
  TrueText_Font* plain = GetTrueTextFont("dejavu", 128.0f);
  TrueText_Font* ring = GetTrueTextFont("ring", 128.0f);
  MeasureTrueText(*plain, "I", 0.0f, 0.0f, 0);
  const ComposedText filled = LastComposedText();
  MeasureTrueText(*ring, "I", 0.0f, 0.0f, 0);
  const ComposedText outlined = LastComposedText();
  // The checks below use the same x in both pictures, so the widths must match.
  ASSERT_EQ(filled.width, outlined.width);
  // The I's stem on the middle row: where the fill is solid, the outline leaves the middle
  // of the stem empty and covers a pixel just outside it.
  const int row = filled.height / 2;
  int left = -1, right = -1;
  for (int x = 0; x < filled.width; ++x) {
    if (AlphaAt(filled, x, row) == 255) {
      if (left < 0) left = x;
      right = x;
    }
  }
  // The stem needs at least six solid columns, so its middle column stays clear of both edges,
  // where the outline band lies.
  ASSERT_GE(right - left, 5);
  EXPECT_LT(AlphaAt(outlined, (left + right) / 2, row), 40);
  EXPECT_GT(AlphaAt(outlined, left - 1, row), 40);
  // The fill leaves column left - 2 empty, so the outline's ink at left - 1 lies outside the
  // filled shape.
  EXPECT_EQ(AlphaAt(filled, left - 2, row), 0);
}

TEST_F(TrueTextTest, GradientRunsFromTopToBottom) {
  folder_.writeText("fonts/grad.fn2",
                    "font = \"fonts/dejavu.ttf\"\n"
                    "layers [ { color { start = \"#ff0000\" end = \"#0000ff\" } } ]\n");
  MeasureTrueText(*GetTrueTextFont("grad", 48.0f), "I", 0.0f, 0.0f, 0);
  const ComposedText text = LastComposedText();
  int top = -1, bottom = -1, column = -1;
  // top is the first row with a solid pixel, and column is the first solid x on that row. The same
  // column is sampled at both ends, because the I's stem is vertical.
  for (int y = 0; y < text.height; ++y)
    for (int x = 0; x < text.width; ++x)
      if (AlphaAt(text, x, y) == 255) {
        if (top < 0) top = y, column = x;
        bottom = y;
      }
  // The stem must span more than 10 rows, so the two ends are far enough apart to show the
  // gradient.
  ASSERT_GT(bottom - top, 10);
  const uint8_t* upper = &text.rgba[(static_cast<size_t>(top) * text.width + column) * 4];
  const uint8_t* lower = &text.rgba[(static_cast<size_t>(bottom) * text.width + column) * 4];
  // R, G, B, A byte order: red at the top, blue at the bottom.
  EXPECT_GT(upper[0], 200);
  EXPECT_LT(upper[2], 60);
  EXPECT_LT(lower[0], 60);
  EXPECT_GT(lower[2], 200);
}

TEST_F(TrueTextTest, TextDrawnTwiceComesFromTheCacheAndGlyphsAreShared) {
  // Drawing needs a started renderer and then TrueTextInit, in that order, as in every drawing
  // test here.
  StartRenderer(BackendKind::kOpenGL);
  TrueTextInit();
  TrueText_Font* font = GetTrueTextFont("dejavu", 20.0f);
  RenderTrueText(*font, "Hello", 10.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0, 0xFFFFFFFFu);
  const TrueTextCounters first = TheTrueTextCounters();
  EXPECT_EQ(first.texts_composed, 1);
  // "Hello" has five letters, but the l is rendered once, so four glyph images are made.
  EXPECT_EQ(first.glyph_images_rendered, 4);  // H, e, l, o
  RenderTrueText(*font, "Hello", 10.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0, 0xFFFFFFFFu);
  // The same font and text are found in the cache: nothing is composed again, and the hit is
  // counted.
  EXPECT_EQ(TheTrueTextCounters().texts_composed, 1);
  EXPECT_EQ(TheTrueTextCounters().cache_hits, 1);
  // "hole" is a new text, so it is composed, but its e, l and o glyphs are reused from "Hello".
  RenderTrueText(*font, "hole", 10.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0, 0xFFFFFFFFu);
  EXPECT_EQ(TheTrueTextCounters().texts_composed, 2);
  EXPECT_EQ(TheTrueTextCounters().glyph_images_rendered, 5);  // only h is new
  // Every draw is one clamped quad from the cache texture, uploaded as R, G, B, A.
  ASSERT_EQ(backend().draws.size(), 3u);
  const RecordedDraw& draw = backend().draws[0];
  EXPECT_EQ(draw.vertices.size(), 4u);
  EXPECT_EQ(draw.indices.size(), 6u);
  // Clamping keeps samples at the quad's edge from wrapping to the far side of the texture.
  EXPECT_EQ(draw.address_mode, kAddressClamp);
  EXPECT_TRUE(draw.blend_enabled);
  const RecordedTexture& cache = backend().textures.at(draw.texture);
  EXPECT_EQ(cache.width, kTextCacheSide);
  for (const RenderVertex& v : draw.vertices) {
    EXPECT_GE(v.u, 0.0f);
    // The "Hello" entry lies within the first 160 texels across. Its v starts at or below
    // kLargeRegionHeight, so small texts sit under the large region.
    EXPECT_LE(v.u, 160.0f / kTextCacheSide);
    EXPECT_GE(v.v, static_cast<float>(kLargeRegionHeight) / kTextCacheSide);
  }
}

TEST_F(TrueTextTest, LargeTextsGoToTheLargeRegionAndOversizedOnesAreRefused) {
  StartRenderer(BackendKind::kD3D9);
  TrueTextInit();
  TrueText_Font* font = GetTrueTextFont("dejavu", 40.0f);
  RenderTrueText(*font, "A longer line of text", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0xFFFFFFFFu);
  // A long line at 40 pixels is placed in the large region only.
  EXPECT_EQ(LargeTextRegion()->entries().size(), 1u);
  EXPECT_EQ(SmallTextRegion()->entries().size(), 0u);
  // A short word at 20 pixels is placed in the small region.
  RenderTrueText(*GetTrueTextFont("dejavu", 20.0f), "ok", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0,
                 0xFFFFFFFFu);
  EXPECT_EQ(SmallTextRegion()->entries().size(), 1u);
  // Wider than the whole cache: refused with a warning, nothing drawn or written.
  TrueText_Font* huge = GetTrueTextFont("dejavu", 400.0f);
  // Clearing the recorded draws means the check below sees only what the oversized text produces.
  backend().clearRecording();
  RenderTrueText(*huge, "WWWWWWWWWW", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0xFFFFFFFFu);
  EXPECT_TRUE(backend().draws.empty());
  EXPECT_TRUE(log_.contains("does not fit the text cache"));
  // Measuring it gives 0 x 0, as it draws nothing.
  const TrueTextSize size = MeasureTrueText(*huge, "WWWWWWWWWW", 0.0f, 0.0f, 0);
  EXPECT_EQ(size.width, 0.0f);
  EXPECT_EQ(size.height, 0.0f);
  EXPECT_GT(LayoutTrueText(*huge, "WWWWWWWWWW", 0.0f, 0.0f, 0).width, 2048.0f);
}

// Red text into the cache texture: the bytes of its most covered texel.
class TrueTextByteOrderTest : public TrueTextTest,
                              public ::testing::WithParamInterface<BackendKind> {};

// Draws a red "H" and checks, in memory order, the bytes of the first fully covered texel in the
// recorded cache texture.
TEST_P(TrueTextByteOrderTest, CacheTextureGetsTheBackEndsChannelOrder) {
  StartRenderer(GetParam());
  TrueTextInit();
  folder_.writeText("fonts/red.fn2",
                    "font = \"fonts/dejavu.ttf\" layers [ { color = \"#ff0000\" } ]\n");
  RenderTrueText(*GetTrueTextFont("red", 30.0f), "H", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0,
                 0xFFFFFFFFu);
  ASSERT_EQ(backend().draws.size(), 1u);
  const RecordedTexture& cache = backend().textures.at(backend().draws[0].texture);
  const uint8_t* solid = nullptr;
  // This takes the first texel with alpha 255; at size 30 an H has solid stems.
  for (size_t i = 0; i < cache.pixels.size() && !solid; i += 4) {
    if (cache.pixels[i + 3] == 255) solid = &cache.pixels[i];
  }
  ASSERT_NE(solid, nullptr);
  // Direct3D keeps B, G, R, A in memory; OpenGL takes R, G, B, A.
  const bool d3d = GetParam() == BackendKind::kD3D9;
  // Red 255 sits at index 2 for Direct3D and at index 0 for OpenGL; blue 0 sits at the other
  // index.
  EXPECT_EQ(solid[d3d ? 2 : 0], 255);
  EXPECT_EQ(solid[d3d ? 0 : 2], 0);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, TrueTextByteOrderTest,
                         ::testing::Values(BackendKind::kD3D9, BackendKind::kOpenGL),
                         [](const auto& kind) {
                           // Names the instances after the back end, not by their index.
                           return kind.param == BackendKind::kD3D9 ? "Direct3D" : "OpenGL";
                         });

TEST_F(TrueTextTest, RestartAroundADisplayChangeRebuildsTheCache) {
  StartRenderer(BackendKind::kOpenGL);
  TrueTextInit();
  RenderTrueText(*GetTrueTextFont("dejavu", 20.0f), "abc", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0,
                 0xFFFFFFFFu);
  // This is the cache texture handle from the first run; it must appear among the deleted textures
  // after TrueTextDestroy.
  const NativeHandle before = backend().draws.back().texture;
  TrueTextDestroy();
  // Destroying the text system stops FreeType and closes every face.
  EXPECT_FALSE(FreeTypeStarted());
  EXPECT_EQ(OpenFaceCount(), 0);
  EXPECT_NE(std::find(backend().deleted_textures.begin(), backend().deleted_textures.end(),
                      before),
            backend().deleted_textures.end());
  TrueTextInit();
  RenderTrueText(*GetTrueTextFont("dejavu", 20.0f), "abc", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0,
                 0xFFFFFFFFu);
  // The counters and the cache start over after re-init: "abc" is composed again, with no hit.
  EXPECT_EQ(TheTrueTextCounters().texts_composed, 1);
  EXPECT_EQ(TheTrueTextCounters().cache_hits, 0);
  // The recorded draws are not cleared, so the first run's draw is still counted.
  EXPECT_EQ(backend().draws.size(), 2u);
}

TEST_F(TrueTextTest, TextKeysOfAnyLengthAreDistinct) {
  TrueText_Font* font = GetTrueTextFont("dejavu", 12.0f);
  // The two texts have 3000 shared characters and differ only in the last one. Both are composed,
  // so the cache key covers the whole text, not a prefix of it.
  const std::string long_a = std::string(3000, 'a') + "x";
  const std::string long_b = std::string(3000, 'a') + "y";
  MeasureTrueText(*font, long_a, 600.0f, 0.0f, 0);
  MeasureTrueText(*font, long_b, 600.0f, 0.0f, 0);
  EXPECT_EQ(TheTrueTextCounters().texts_composed, 2);
}

TEST_F(TrueTextTest, TabsDrawNothingAndCarriageReturnsBreakLines) {
  TrueText_Font* font = GetTrueTextFont("dejavu", 16.0f);
  const TrueTextSize unix_lines = MeasureTrueText(*font, "ab\ncd", 0.0f, 0.0f, 0);
  const long unix_ink = CoverageSum(LastComposedText());
  // A trailing tab adds no width, no height and no ink.
  const TrueTextSize tabbed = MeasureTrueText(*font, "ab\ncd\t", 0.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(tabbed.width, unix_lines.width);
  EXPECT_FLOAT_EQ(tabbed.height, unix_lines.height);
  EXPECT_EQ(CoverageSum(LastComposedText()), unix_ink);
  // "\r\n" ends the line twice: one line (and no paragraph) more, the same ink.
  const TrueTextSize windows_lines = MeasureTrueText(*font, "ab\r\ncd", 0.0f, 0.0f, 0);
  EXPECT_FLOAT_EQ(windows_lines.width, unix_lines.width);
  EXPECT_FLOAT_EQ(windows_lines.height, unix_lines.height + font->line_height);
  EXPECT_EQ(CoverageSum(LastComposedText()), unix_ink);
}

TEST_F(TrueTextTest, NonFiniteBoxesAreUnlimited) {
  TrueText_Font* font = GetTrueTextFont("dejavu", 12.0f);
  const TrueTextSize free = MeasureTrueText(*font, "two words", 0.0f, 0.0f, 0);
  // A NaN width and an infinite height count as no box, the same as zeros.
  const TrueTextSize nan = MeasureTrueText(*font, "two words", NAN, INFINITY, 0);
  EXPECT_FLOAT_EQ(nan.width, free.width);
  EXPECT_FLOAT_EQ(nan.height, free.height);
}

TEST_F(TrueTextTest, CjkTextBreaksBetweenAnyTwoIdeographs) {
  copyFont(kMicroHei, "fonts/hei.ttc");
  // paragraph_spacing = 0 makes the extra height of a wrapped line exactly one line_height.
  folder_.writeText("fonts/hei.fn2", "font = \"fonts/hei.ttc\" paragraph_spacing = 0\n");
  TrueText_Font* font = GetTrueTextFont("hei", 24.0f);
  font->prepare();
  // An ideograph is one em wide.
  EXPECT_NEAR(font->advance(u'\u4E2D'), 24.0f, 0.5f);
  const std::string text = "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\xE6"
                           "\x96\x87";  // six ideographs
  const TrueTextSize one_line = MeasureTrueText(*font, text, 0.0f, 0.0f, 0);
  EXPECT_NEAR(one_line.width, 6 * 24.0f, 1.0f);
  // No wrapping mode needed: three ideographs to a line of 80 pixels.
  const TrueTextSize wrapped = MeasureTrueText(*font, text, 80.0f, 0.0f, 0);
  EXPECT_NEAR(wrapped.width, 3 * 24.0f, 1.0f);
  EXPECT_NEAR(wrapped.height - one_line.height, font->line_height, 0.5f);
}

TEST_F(TrueTextTest, OtfIsOpenedWhenThereIsNoTtf) {
  // No fonts/other.ttf exists, only the .otf, and font_file records the path that was opened.
  copyFont(kDejaVu, "fonts/other.otf");
  TrueText_Font* font = GetTrueTextFont("other", 20.0f);
  EXPECT_EQ(font->font_file, "fonts/other.otf");
  EXPECT_GT(MeasureTrueText(*font, "x", 0.0f, 0.0f, 0).width, 0.0f);
}

TEST_F(TrueTextTest, PictureFontFallsBackToTheDebugFontWithAWarning) {
  // A descriptor naming a picture file gives no face: the lookup falls back to TrueText_DebugFont
  // and logs "no font".
  folder_.writeText("fonts/pic.fn2", "font = \"fonts/pic.png\"\n");
  TrueText_Font* font = GetTrueTextFont("pic", 16.0f);
  EXPECT_NE(dynamic_cast<TrueText_DebugFont*>(font), nullptr);
  EXPECT_TRUE(log_.contains("no font"));
  const TrueTextSize size = MeasureTrueText(*font, "ab", 0.0f, 0.0f, 0);
  // The debug font's width is the sum of its per-character widths, and it still draws ink.
  EXPECT_FLOAT_EQ(size.width, static_cast<float>(DebugFontWidth('a') + DebugFontWidth('b')));
  EXPECT_GT(CoverageSum(LastComposedText()), 0);
}

TEST_F(TrueTextTest, AFaceFreeTypeCannotOpenIsFatal) {
  folder_.writeText("fonts/broken.ttf", "this is not a font");
  // Getting the font does not throw; the bad face fails only when it is first used, by measuring,
  // which logs and then throws ErrorException.
  TrueText_Font* font = GetTrueTextFont("broken", 16.0f);
  EXPECT_THROW(MeasureTrueText(*font, "x", 0.0f, 0.0f, 0), ErrorException);
  EXPECT_TRUE(log_.contains("can't open font face fonts/broken.ttf"));
}

TEST_F(TrueTextTest, DescriptorValuesAreBounded) {
  // The scale, blur, outline and nan offset here are far outside their ranges; each resulting
  // value must stay within its limit.
  folder_.writeText("fonts/wild.fn2",
                    "font = \"fonts/dejavu.ttf\" font_scale = 1e30\n"
                    "layers [ { blur = 1e9 outline = 500 x = nan } ]\n");
  TrueText_Font* font = GetTrueTextFont("wild", 10.0f);
  EXPECT_LE(font->size, kMaxTrueTextSize);
  EXPECT_LE(font->layers[0].outline, kMaxLayerOutline);
  // The margins a layer adds stay within plus or minus kMaxLayerBlur on each side.
  EXPECT_LE(font->margin_right, kMaxLayerBlur);
  EXPECT_GE(font->margin_left, -kMaxLayerBlur);
}

TEST(MaxRectsPackerTest, PlacementsStayInsideAndNeverOverlap) {
  MaxRectsPacker packer(100, 60);
  std::vector<PackRect> placed;
  const int sizes[][2] = {{30, 20}, {50, 10}, {20, 40}, {25, 25}, {10, 50}, {40, 15}, {15, 15}};
  for (const auto& size : sizes) {
    const PackRect r = packer.insert(size[0], size[1]);
    ASSERT_GT(r.height, 0) << size[0] << "x" << size[1];
    // The packer may turn a rectangle by 90 degrees, so either orientation is accepted.
    EXPECT_TRUE((r.width == size[0] && r.height == size[1]) ||
                (r.width == size[1] && r.height == size[0]));
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.width, 100);
    EXPECT_LE(r.y + r.height, 60);
    for (const PackRect& o : placed) {
      // Two rectangles overlap when each starts before the other ends on both axes; rectangles
      // that only touch at an edge do not count.
      EXPECT_FALSE(r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height &&
                   o.y < r.y + r.height);
    }
    placed.push_back(r);
  }
  // Only turned does this fit.
  MaxRectsPacker narrow(100, 30);
  // A 20 x 90 rectangle is too tall for a height of 30 upright, but fits as 90 x 20.
  const PackRect turned = narrow.insert(20, 90);
  EXPECT_EQ(turned.width, 90);
  EXPECT_EQ(turned.height, 20);
  // A 200 x 10 rectangle fits neither way; a zero height marks the failure.
  EXPECT_EQ(narrow.insert(200, 10).height, 0);
}

TEST(TextImageCacheTest, EvictsTheOldestUnderPressure) {
  // The region starts 100 rows down the texture (texture_y is 100 + placed.y below) and is 100 x
  // 60.
  TextImageCache cache(0, 100, 100, 60);
  ASSERT_NE(cache.allocate("a", 60, 60), nullptr);
  // ageAll makes every entry older, and find marks an entry as used again.
  cache.ageAll();
  ASSERT_NE(cache.allocate("b", 40, 40), nullptr);
  EXPECT_EQ(cache.find("b")->texture_y, 100 + cache.find("b")->placed.y);
  cache.ageAll();
  cache.find("a");  // a is used again: b is now the oldest
  cache.ageAll();
  // a (60 x 60) and b (40 x 40) leave only 40 x 20 free, so c (40 x 40) forces an eviction; b is
  // the oldest, so b goes.
  CachedText* c = cache.allocate("c", 40, 40);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(cache.evictions(), 1);
  EXPECT_NE(cache.find("a"), nullptr);
  EXPECT_EQ(cache.find("b"), nullptr);
  // Nothing fits a size beyond the region, and an empty one is no area either.
  EXPECT_EQ(cache.allocate("d", 101, 10), nullptr);
  EXPECT_EQ(cache.allocate("e", 0, 10), nullptr);
  // A text as large as the region evicts everything and then fits.
  ASSERT_NE(cache.allocate("f", 100, 60), nullptr);
  EXPECT_EQ(cache.entries().size(), 1u);
}

}  // namespace
}  // namespace quib
