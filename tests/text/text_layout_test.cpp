// Text layout on a tiny hand-made font whose glyphs are solid blocks: every character it has
// is 8 pixels wide; the glyph number is the character code, so a test reads back which
// characters went to which line.
#include "text/text_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "text/text_align.h"

namespace quib {
namespace {

// font size 10, space 4, character spacing 2, line spacing 3, paragraph spacing 5: a
// character step of 10, a space step of 6, a line step of 13 and the first line at y 8.
constexpr LayoutMetrics kMetrics{10.0f, 4.0f, 2.0f, 3.0f, 5.0f};
constexpr float kFirstLineY = 8.0f;
constexpr float kLineStep = 13.0f;

class BlockFont final : public LayoutGlyphSource {
 public:
  // '#' has no glyph.
  bool findGlyph(char16_t character, int& glyph, float& advance) const override {
    if (character == u'#') return false;
    glyph = character;
    advance = 8.0f;
    return true;
  }
};

TextLayout Layout(std::u16string_view text, float box_width = 0, float box_height = 0,
                  int flags = 0, bool asian = false, float scale = 1.0f) {
  LayoutRequest request;
  request.box_width = box_width;
  request.box_height = box_height;
  request.flags = flags;
  request.asian_wrapping = asian;
  request.scale = scale;
  request.color = 0xFF102030u;
  TextLayout layout;
  ComputeTextLayout(kMetrics, BlockFont(), text, request, layout);
  return layout;
}

// The characters of each line, read back from the glyph numbers.
std::vector<std::u16string> Lines(const TextLayout& layout) {
  std::vector<std::u16string> lines;
  size_t at = 0;
  for (int count : layout.line_glyph_counts) {
    std::u16string line;
    for (int i = 0; i < count; ++i)
      line.push_back(static_cast<char16_t>(layout.glyphs.at(at++).glyph));
    lines.push_back(line);
  }
  EXPECT_EQ(at, layout.glyphs.size()) << "glyphs outside every line";
  return lines;
}

using LineList = std::vector<std::u16string>;

TEST(TextLayout, OneLineAdvancesBySpacingAndSkipsMissingCharacters) {
  const TextLayout layout = Layout(u"ab c#d");
  EXPECT_EQ(Lines(layout), LineList{u"abcd"});
  const float expected_x[] = {0, 10, 26, 36};  // "ab", a space step, "c", then "d" with no gap
  ASSERT_EQ(layout.glyphs.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(layout.glyphs[i].x, expected_x[i]) << i;
    EXPECT_FLOAT_EQ(layout.glyphs[i].y, kFirstLineY) << i;
    EXPECT_EQ(layout.glyphs[i].color, 0xFF102030u);
  }
  EXPECT_FLOAT_EQ(layout.text_width, 44);
  EXPECT_FLOAT_EQ(layout.text_height, 10);
}

TEST(TextLayout, FirstLineSitsAtSevenTenthsOfTheFontSize) {
  LayoutMetrics big = kMetrics;
  big.font_size = 24;  // floor(24 * 0.7 + 1) = 17
  TextLayout layout;
  ComputeTextLayout(big, BlockFont(), u"a", LayoutRequest{}, layout);
  ASSERT_EQ(layout.glyphs.size(), 1u);
  EXPECT_FLOAT_EQ(layout.glyphs[0].y, 17);
}

struct WrapCase {
  const char* name;
  std::u16string text;
  float box_width;
  bool asian;
  LineList lines;
};
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class TextWrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapTest, BreaksIntoTheExpectedLines) {
  const WrapCase& c = GetParam();
  const TextLayout layout = Layout(c.text, c.box_width, 0, 0, c.asian);
  EXPECT_EQ(Lines(layout), c.lines);
  // Every line starts at the left edge, one line step below the previous.
  size_t at = 0;
  for (size_t line = 0; line < layout.line_glyph_counts.size(); ++line) {
    if (layout.line_glyph_counts[line] == 0) continue;
    EXPECT_FLOAT_EQ(layout.glyphs[at].x, 0) << "line " << line;
    EXPECT_FLOAT_EQ(layout.glyphs[at].y, kFirstLineY + kLineStep * line) << "line " << line;
    at += layout.line_glyph_counts[line];
  }
}

// Ideographs for the Asian cases.
constexpr char16_t kSun = 0x65E5, kBook = 0x672C, kWord = 0x8A9E, kStop = 0x3002, kComma = 0x3001,
                   kOpen = 0x300C, kClose = 0x300D;

const WrapCase kWrapCases[] = {
    // "Hello," ends at 58; "world!" would end at 122.
    {"BreaksAfterTheComma", u"Hello, world!", 100, false, {u"Hello,", u"world!"}},
    {"WholeWordMovesToTheNextLine", u"ab cdef", 40, false, {u"ab", u"cdef"}},
    // A space before '!', '?', ':' or ';' is no break point, so the line is cut by character.
    {"NoBreakBeforeExclamation", u"ab !cd", 40, false, {u"ab!", u"cd"}},
    {"NoBreakBeforeQuestionColonSemicolon", u"a ?b :c ;d", 45, false, {u"a?b", u":c;d"}},
    {"LongWordCutByCharacter", u"abcdefghij", 35, false, {u"abc", u"def", u"ghi", u"j"}},
    {"BoxNarrowerThanAGlyphKeepsOneGlyphPerLine", u"abc d", 5, false, {u"a", u"b", u"c", u"d"}},
    {"LongWordAfterABreakIsMovedThenCut", u"ab cdefghij", 40, false, {u"ab", u"cdef", u"ghij"}},
    // Eight ideographs fit a box of 78; without Asian wrapping the ninth is cut off alone.
    {"IdeographsCutByCharacterWithoutAsianWrapping",
     std::u16string(8, kSun) + std::u16string(1, kBook) + u"x",
     78,
     false,
     {std::u16string(8, kSun), std::u16string(1, kBook) + u"x"}},
    {"AsianWrappingBreaksBetweenIdeographs",
     std::u16string(8, kSun) + std::u16string(2, kBook),
     78,
     true,
     {std::u16string(8, kSun), std::u16string(2, kBook)}},
    // The full stop would start the second line: it takes the ideograph before it along.
    {"FullStopNeverStartsALine",
     std::u16string(8, kSun) + std::u16string(1, kStop) + std::u16string(1, kWord),
     78,
     true,
     {std::u16string(7, kSun), std::u16string{kSun, kStop, kWord}}},
    {"IdeographicCommaNeverStartsALine",
     std::u16string(8, kSun) + std::u16string(1, kComma),
     78,
     true,
     {std::u16string(7, kSun), std::u16string{kSun, kComma}}},
    {"ClosingBracketNeverStartsALine",
     std::u16string(8, kSun) + std::u16string(1, kClose),
     78,
     true,
     {std::u16string(7, kSun), std::u16string{kSun, kClose}}},
    // No line starts right after an opening bracket: the bracket goes with the next character.
    {"NoBreakAfterOpeningBracket",
     std::u16string(7, kSun) + std::u16string{kOpen, kBook},
     78,
     true,
     {std::u16string(7, kSun), std::u16string{kOpen, kBook}}},
    {"NoBreakAfterTheIdeographOne",
     std::u16string(7, kSun) + std::u16string{0x4E00, kBook},
     78,
     true,
     {std::u16string(7, kSun), std::u16string{0x4E00, kBook}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextWrapTest, testing::ValuesIn(kWrapCases), CaseName<WrapCase>);

TEST(TextLayout, WrapWidthIsTheBoxOverTheScale) {
  // At scale 2 a box of 80 screen pixels is 40 font pixels.
  EXPECT_EQ(Lines(Layout(u"ab cdef", 80, 0, 0, false, 2.0f)), (LineList{u"ab", u"cdef"}));
  EXPECT_EQ(Lines(Layout(u"ab cdef", 80, 0, 0, false, 1.0f)), LineList{u"abcdef"});
}

TEST(TextLayout, EmptyLineAndParagraphSpacing) {
  const TextLayout layout = Layout(u"a\n\nb");
  EXPECT_EQ(Lines(layout), (LineList{u"a", u"", u"b"}));
  EXPECT_EQ(layout.paragraphs, 2);
  // Two line steps, the font size and two paragraph spacings.
  EXPECT_FLOAT_EQ(layout.text_height, 2 * kLineStep + 10 + 2 * 5);
  ASSERT_EQ(layout.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(layout.glyphs[1].y, kFirstLineY + 2 * (kLineStep + 5));
}

TEST(TextLayout, WrappedLinesAddNoParagraphSpacing) {
  const TextLayout layout = Layout(u"ab cd", 20);
  EXPECT_EQ(Lines(layout), (LineList{u"ab", u"cd"}));
  EXPECT_EQ(layout.paragraphs, 0);
  EXPECT_FLOAT_EQ(layout.text_height, kLineStep + 10);
  EXPECT_FLOAT_EQ(layout.text_width, 18);
}

TEST(TextLayout, LinesBeyondTheBoxHeightAreDropped) {
  // After the first line the next sits at 8 + 18 = 26 and fits (26 + 13 <= 40); a third
  // would sit at 44.
  const TextLayout layout = Layout(u"a\nb\nc", 0, 40);
  EXPECT_EQ(Lines(layout), (LineList{u"a", u"b"}));
  EXPECT_FLOAT_EQ(layout.text_height, kLineStep + 10 + 5);
}

TEST(TextLayout, TrailingSpacesEndNoLineAndAddNoWidth) {
  const TextLayout layout = Layout(u"ab  ");
  EXPECT_EQ(Lines(layout), LineList{u"ab"});
  EXPECT_FLOAT_EQ(layout.text_width, 18);
  EXPECT_FLOAT_EQ(layout.text_height, 10);
  // A line break at the end adds its paragraph spacing but no line.
  const TextLayout broken = Layout(u"ab\n");
  EXPECT_EQ(Lines(broken), LineList{u"ab"});
  EXPECT_FLOAT_EQ(broken.text_height, 10 + 5);
}

TEST(TextLayout, EmptyTextHasNoLinesAndNoSize) {
  const TextLayout layout = Layout(u"");
  EXPECT_EQ(layout.lines(), 0);
  EXPECT_FLOAT_EQ(layout.text_width, 0);
  EXPECT_FLOAT_EQ(layout.text_height, 0);
}

TEST(TextLayout, TextIsCutAtTheCharacterLimit) {
  const std::u16string text(2000, u'a');
  const TextLayout layout = Layout(text);
  EXPECT_EQ(layout.glyphs.size(), kMaxLayoutCharacters);
}

// Two lines, "ab" (18 wide) and "cdef" (38 wide); text height 13 + 10 + 5 = 28.
struct AlignCase {
  const char* name;
  int flags;
  float box_width;
  float box_height;
  float first_x[2];  // x of each line's first glyph
  float y;           // y of the first line
};
void PrintTo(const AlignCase& c, std::ostream* out) { *out << c.name; }

class TextAlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignTest, PlacesLinesAndBlock) {
  const AlignCase& c = GetParam();
  const TextLayout layout = Layout(u"ab\ncdef", c.box_width, c.box_height, c.flags);
  ASSERT_EQ(Lines(layout), (LineList{u"ab", u"cdef"}));
  EXPECT_FLOAT_EQ(layout.glyphs[0].x, c.first_x[0]);
  EXPECT_FLOAT_EQ(layout.glyphs[2].x, c.first_x[1]);
  EXPECT_FLOAT_EQ(layout.glyphs[0].y, c.y);
  EXPECT_FLOAT_EQ(layout.glyphs[2].y, c.y + kLineStep + 5);
  // Glyphs within a line keep their spacing.
  EXPECT_FLOAT_EQ(layout.glyphs[3].x - layout.glyphs[2].x, 10);
  EXPECT_FLOAT_EQ(layout.text_width, 38);
  EXPECT_FLOAT_EQ(layout.text_height, 28);
}

const AlignCase kAlignCases[] = {
    {"LeftTop", 0, 0, 0, {0, 0}, 8},
    {"LeftBlockRight", kAlignLeft | kAlignBlockRight, 0, 0, {-38, -38}, 8},
    {"LeftBlockCenter", kAlignLeft | kAlignBlockCenter, 0, 0, {-19, -19}, 8},
    {"Right", kAlignRight, 0, 0, {-18, -38}, 8},
    {"RightBlockLeftEndsLinesTogether", kAlignRight | kAlignBlockLeft, 0, 0, {20, 0}, 8},
    {"RightBlockCenter", kAlignRight | kAlignBlockCenter, 0, 0, {1, -19}, 8},
    {"Center", kAlignCenter, 0, 0, {-9, -19}, 8},
    {"CenterBlockLeft", kAlignCenter | kAlignBlockLeft, 0, 0, {10, 0}, 8},
    {"CenterBlockRight", kAlignCenter | kAlignBlockRight, 0, 0, {-28, -38}, 8},
    {"ConstWidthRightBlockLeft",
     kAlignRight | kAlignBlockLeft | kAlignConstWidth,
     100,
     0,
     {82, 62},
     8},
    {"ConstWidthNeedsABox", kAlignRight | kAlignBlockLeft | kAlignConstWidth, 0, 0, {20, 0}, 8},
    {"Bottom", kAlignBottom, 0, 0, {0, 0}, 8 - 28},
    {"BottomBlockTop", kAlignBottom | kAlignBlockTop, 0, 0, {0, 0}, 8},
    {"BottomBlockVCenter", kAlignBottom | kAlignBlockVCenter, 0, 0, {0, 0}, 8 - 14},
    {"VCenter", kAlignVCenter, 0, 0, {0, 0}, 8 - 14},
    {"VCenterBlockTop", kAlignVCenter | kAlignBlockTop, 0, 0, {0, 0}, 8},
    {"VCenterBlockBottom", kAlignVCenter | kAlignBlockBottom, 0, 0, {0, 0}, 8 - 28},
    {"TopBlockBottom", kAlignTop | kAlignBlockBottom, 0, 0, {0, 0}, 8 - 28},
    {"TopBlockVCenter", kAlignTop | kAlignBlockVCenter, 0, 0, {0, 0}, 8 - 14},
    {"ConstHeightVCenterBlockTop",
     kAlignVCenter | kAlignBlockTop | kAlignConstHeight,
     0,
     100,
     {0, 0},
     8 - 14 + 50},
    {"ConstSizeCenterVCenter",
     kAlignCenter | kAlignVCenter | kAlignConstSize,
     100,
     100,
     {-9, -19},
     8 - 14},
};

INSTANTIATE_TEST_SUITE_P(Flags, TextAlignTest, testing::ValuesIn(kAlignCases), CaseName<AlignCase>);

TEST(TextLayout, RoundsHalvesAwayFromZero) {
  // A block of 9 (the box, by const_width) centred: the text moves left by round(4.5).
  TextLayout layout = Layout(u"a", 9, 0, kAlignLeft | kAlignBlockCenter | kAlignConstWidth);
  ASSERT_EQ(layout.glyphs.size(), 1u);
  EXPECT_FLOAT_EQ(layout.glyphs[0].x, -5);  // round(4.5) = 5
}

TEST(TextLayout, RecolorChangesOnlyTheColour) {
  TextLayout layout = Layout(u"ab\ncd", 0, 0, kAlignCenter);
  const TextLayout before = layout;
  RecolorLayout(layout, 0x80FFFFFFu);
  ASSERT_EQ(layout.glyphs.size(), before.glyphs.size());
  for (size_t i = 0; i < layout.glyphs.size(); ++i) {
    EXPECT_EQ(layout.glyphs[i].color, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(layout.glyphs[i].x, before.glyphs[i].x);
    EXPECT_FLOAT_EQ(layout.glyphs[i].y, before.glyphs[i].y);
  }
}

}  // namespace
}  // namespace quib
