// The TrueType layout rules with Debian's DejaVu Sans: where lines break (words, long words,
// carriage returns, line feeds, the single letter kept off a wrapped line's end, the cut-off
// by box height), the size formula (margins, clips, spacing, descender, the box width of
// wrapped right or centred text), and where the aligned block is drawn.
#include "text/true_text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "render_test_support.h"
#include "support/log_capture.h"
#include "text/text_align.h"
#include "text/true_text.h"

namespace quib {
namespace {

using test::GameFolder;
using test::RendererTest;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TrueTextLayoutTest : public RendererTest {
 protected:
  void SetUp() override {
    saved_true_text_ = g_config.true_text;
    g_config.true_text = true;
    std::filesystem::create_directories(folder_ / "fonts");
    std::filesystem::copy_file(kDejaVu, folder_ / "fonts/dejavu.ttf");
  }
  void TearDown() override {
    TrueTextDestroy();
    g_config.true_text = saved_true_text_;
    RendererTest::TearDown();
  }

  // The advances of text (ASCII or 16-bit) in font, as the layout adds them.
  static float Width(TrueText_Font& font, std::u16string_view text) {
    font.prepare();
    float width = 0.0f;
    for (char16_t c : text) width += font.advance(c);
    return width;
  }
  static std::vector<std::u16string> Lines(const TrueTextLayout& layout) {
    std::vector<std::u16string> lines;
    for (const TrueTextLine& line : layout.lines) lines.push_back(line.text);
    return lines;
  }

  GameFolder folder_;
  LogCapture log_;
  bool saved_true_text_ = false;
};

TEST_F(TrueTextLayoutTest, BreaksLinesByItsOwnRules) {
  TrueText_Font& font = *GetTrueTextFont("dejavu", 20.0f);
  font.prepare();
  const float line_height = font.line_height;
  const float descender = font.descender;
  // A wrap width that just holds text.
  const auto holding = [&font](std::u16string_view text) { return Width(font, text) + 0.5f; };
  struct Case {
    const char* name;
    const char* text;
    float box_width;  // 0: no wrapping
    float box_height;
    std::vector<std::u16string> lines;
    int paragraphs;
  };
  const Case cases[] = {
      {"one line", "Hello world", 0, 0, {u"Hello world"}, 0},
      {"fits with its last space", "Hello world", holding(u"Hello world "), 0, {u"Hello world"}, 0},
      {"words wrap", "Hello world", holding(u"Hello "), 0, {u"Hello", u"world"}, 0},
      {"long word cut", "abcdefgh", holding(u"abc"), 0, {u"abc", u"def", u"gh"}, 0},
      {"a box narrower than a letter", "abc", 1, 0, {u"a", u"b", u"c"}, 0},
      {"carriage return", "ab\rcd", 0, 0, {u"ab", u"cd"}, 0},
      {"carriage return line feed", "ab\r\ncd", 0, 0, {u"ab", u"", u"cd"}, 1},
      {"two line feeds", "a\n\nb", 0, 0, {u"a", u"", u"b"}, 2},
      {"trailing line feed", "ab\n", 0, 0, {u"ab"}, 1},
      {"spaces beginning a new line", " ab\n  cd", 0, 0, {u" ab", u"cd"}, 1},
      {"single letter moves on", "Tom has a dog", holding(u"Tom has a do"), 0,
       {u"Tom has", u"a dog"}, 0},
      {"single letter too early", "ab c efgh", holding(u"ab c ef"), 0, {u"ab c", u"efgh"}, 0},
      {"single ideograph stays", "abc \u4E2D def", holding(u"abc \u4E2D d"), 0,
       {u"abc \u4E2D", u"def"}, 0},
      {"cut off by the box height", "a\nb\nc", 0, -descender + 2 * line_height + 1,
       {u"a", u"b"}, 2},
      {"a box holding one line", "a\nb\nc", 0, 1, {u"a"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrueTextLayout layout = LayoutTrueText(font, c.text, c.box_width, c.box_height, 0);
    EXPECT_EQ(Lines(layout), c.lines);
    EXPECT_EQ(layout.paragraphs, c.paragraphs);
    float widest = 0.0f;
    for (const std::u16string& line : c.lines) widest = std::max(widest, Width(font, line));
    EXPECT_NEAR(layout.width, widest, 0.01f);
  }
}

TEST_F(TrueTextLayoutTest, SizeFollowsLinesSpacingMarginsClipsAndDescender) {
  folder_.writeText("fonts/spaced.fn2",
                    "font = \"fonts/dejavu.ttf\"\n"
                    "line_spacing = 5 paragraph_spacing = 7 word_spacing = 3 letter_spacing = 1\n"
                    "clip_top = 2 clip_bottom = 1 clip_left = 1.5 clip_right = 0.5\n"
                    "layers [ { color = \"#000000\" x = 2 y = 3 blur = 1 } { } ]\n");
  TrueText_Font& font = *GetTrueTextFont("spaced", 20.0f);
  font.prepare();
  // Margins: left 0, right 2 + 1, top 0, bottom 3 + 1.
  const float horizontal = 3.0f;
  const float vertical = 4.0f;
  const float lh = font.line_height;
  const float descender = font.descender;
  // One line: the advances with their spacing, line height less the descender.
  const TrueTextLayout one = LayoutTrueText(font, "ab cd", 0.0f, 0.0f, 0);
  const float one_width = Width(font, u"ab cd") + 4 * 1.0f + 3.0f;
  EXPECT_NEAR(one.width, one_width + horizontal - 2.0f, 0.01f);
  EXPECT_NEAR(one.height, lh - descender + vertical - 3.0f, 0.01f);
  EXPECT_EQ(one.image_width, static_cast<int>(std::ceil(one.width)) + 2);
  EXPECT_EQ(one.image_height, static_cast<int>(std::ceil(one.height)) + 2);
  // Three lines, one paragraph: line heights, two line spacings, one paragraph spacing.
  const TrueTextLayout three = LayoutTrueText(font, "ab\ncd\ref", 0.0f, 0.0f, 0);
  ASSERT_EQ(three.lines.size(), 3u);
  EXPECT_NEAR(three.height, 3 * lh + 2 * 5.0f + vertical + 7.0f - 3.0f - descender, 0.01f);
  // Wrapped right or centred text over several lines is as wide as the box (the margins
  // come off the box first and go back on); left text, or one line, is as wide as its lines.
  const float box = 200.0f;
  const char* text = "several words that need more than one line of this box";
  for (int flags : {int{kAlignRight}, int{kAlignCenter}, kAlignRight | kAlignBlockLeft}) {
    const TrueTextLayout wrapped = LayoutTrueText(font, text, box, 0.0f, flags);
    EXPECT_GT(wrapped.lines.size(), 1u);
    EXPECT_NEAR(wrapped.width, box - 2.0f, 0.01f) << flags;
  }
  const TrueTextLayout left = LayoutTrueText(font, text, box, 0.0f, kAlignLeft);
  EXPECT_LT(left.width, box - 2.0f - 1.0f);
  const TrueTextLayout short_right = LayoutTrueText(font, "short", box, 0.0f, kAlignRight);
  EXPECT_NEAR(short_right.width, Width(font, u"short") + 5 * 1.0f + horizontal - 2.0f, 0.01f);
  // A box height smaller than the margins still holds the first line only.
  EXPECT_EQ(LayoutTrueText(font, "ab\ncd\nef", 0.0f, 2.0f, 0).lines.size(), 1u);
  // Nothing to lay out measures nothing.
  EXPECT_EQ(LayoutTrueText(font, "", box, 0.0f, 0).width, 0.0f);
  EXPECT_EQ(LayoutTrueText(font, "", box, 0.0f, 0).image_width, 0);
}

// The drawn quad of a text in screen pixels: its left, top, right and bottom from the
// recorded vertices (which the renderer moved by its view shift).
struct QuadBounds {
  float left, top, right, bottom;
};
QuadBounds BoundsOf(const RecordedDraw& draw) {
  QuadBounds b{1e9f, 1e9f, -1e9f, -1e9f};
  const RendererState& r = TheRenderer();
  for (const RenderVertex& v : draw.vertices) {
    b.left = std::min(b.left, v.x - r.shift_x);
    b.top = std::min(b.top, v.y - r.shift_y);
    b.right = std::max(b.right, v.x - r.shift_x);
    b.bottom = std::max(b.bottom, v.y - r.shift_y);
  }
  return b;
}

TEST_F(TrueTextLayoutTest, AlignmentPlacesTheBlockAndAlignsEachLine) {
  StartRenderer(BackendKind::kOpenGL);
  TrueTextInit();
  TrueText_Font& font = *GetTrueTextFont("dejavu", 20.0f);
  const float x = 300.0f;
  const float y = 200.0f;
  struct Case {
    int flags;
    float left, right;  // the block's expected left or right edge relative to x (NaN: free)
    float top, bottom;
  };
  const float free = std::nanf("");
  const TrueTextSize size = MeasureTrueText(font, "Wide line\nab", 0.0f, 0.0f, 0);
  const Case cases[] = {
      {kAlignLeft | kAlignTop, 0.0f, free, 0.0f, free},
      {kAlignRight, free, 0.0f, free, free},
      {kAlignRight | kAlignBlockLeft, 0.0f, free, free, free},
      {kAlignCenter, -size.width / 2, size.width / 2, free, free},
      {kAlignBottom, free, free, free, 0.0f},
      {kAlignVCenter, free, free, -size.height / 2, size.height / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    backend().clearRecording();
    RenderTrueText(font, "Wide line\nab", x, y, 0.0f, 0.0f, 0.0f, c.flags, 0xFFFFFFFFu);
    ASSERT_EQ(backend().draws.size(), 1u);
    const QuadBounds b = BoundsOf(backend().draws[0]);
    if (!std::isnan(c.left)) {
      EXPECT_NEAR(b.left, x + c.left, 1.0f);
    }
    if (!std::isnan(c.right)) {
      EXPECT_NEAR(b.right, x + c.right, 1.0f);
    }
    if (!std::isnan(c.top)) {
      EXPECT_NEAR(b.top, y + c.top, 1.0f);
    }
    if (!std::isnan(c.bottom)) {
      EXPECT_NEAR(b.bottom, y + c.bottom, 1.0f);
    }
  }
  // Inside the picture, right lines end at the same column and left lines start at the same
  // column: compare the two lines' ink (a box height that changes nothing keeps these texts
  // apart from the ones drawn above in the cache, so they are composed afresh).
  auto ink_columns = [](const ComposedText& text, int from_row, int to_row) {
    int first = text.width, last = -1;
    for (int row = from_row; row < to_row; ++row)
      for (int column = 0; column < text.width; ++column)
        if (text.rgba[(static_cast<size_t>(row) * text.width + column) * 4 + 3] > 0) {
          first = std::min(first, column);
          last = std::max(last, column);
        }
    return std::pair<int, int>(first, last);
  };
  // Between the lines: the first line's base line plus half the paragraph spacing.
  const TrueTextLayout layout = LayoutTrueText(font, "Wide line\nab", 0.0f, 0.0f, 0);
  const int split = static_cast<int>(font.line_height + layout.paragraph_spacing / 2);
  MeasureTrueText(font, "Wide line\nab", 0.0f, 1000.0f, kAlignRight);
  const ComposedText right = LastComposedText();
  const auto right_top = ink_columns(right, 0, split);
  const auto right_bottom = ink_columns(right, split, right.height);
  EXPECT_NEAR(right_top.second, right_bottom.second, 2);
  EXPECT_GT(right_bottom.first, right_top.first + 40);
  MeasureTrueText(font, "Wide line\nab", 0.0f, 1000.0f, kAlignLeft);
  const ComposedText left = LastComposedText();
  EXPECT_NEAR(ink_columns(left, 0, split).first, ink_columns(left, split, left.height).first, 2);
}

TEST_F(TrueTextLayoutTest, WrappedRightTextEndsAtTheBoxEdge) {
  StartRenderer(BackendKind::kOpenGL);
  TrueTextInit();
  TrueText_Font& font = *GetTrueTextFont("dejavu", 20.0f);
  // block_left with right lines: the block starts at x and its lines end at x + box.
  RenderTrueText(font, "several words over more than one line", 100.0f, 50.0f, 0.0f, 150.0f,
                 0.0f, kAlignRight | kAlignBlockLeft, 0xFFFFFFFFu);
  ASSERT_EQ(backend().draws.size(), 1u);
  const QuadBounds b = BoundsOf(backend().draws[0]);
  EXPECT_NEAR(b.left, 100.0f, 1.0f);
  EXPECT_NEAR(b.right, 250.0f, 1.0f);
}

}  // namespace
}  // namespace quib
