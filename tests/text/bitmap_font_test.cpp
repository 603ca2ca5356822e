// Bitmap font files: the description lines, refused glyphs and characters, the parameter
// file and the names.
#include "text/bitmap_font.h"

#include <gtest/gtest.h>

#include <string>

#include "render_test_support.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using test::GameFolder;

// A font line holds font size, space length, padding, character spacing, line spacing and
// paragraph spacing. A glyph line holds page, x offset, y offset, advance and the two corners.
// Lines of any other kind, including "<chars", are skipped.
constexpr const char* kDescription =
    "<font 20 6 2 1 3 4\n"
    "\n"
    "<glyph 0 1 15 12 10 20 22 36\n"
    "<glyph 0 -2 3 9 40 50 30 70\n"  // one axis reversed: lies turned on the page
    "<glyph 1 0 0 5 0 0 4\n"         // fewer than eight numbers: the rest are 0
    "<glyph 12 0 0 5 0 0 4 4\n"      // page 12 cannot be drawn
    "<char A 0\n"
    "<char &quot; 1\n"
    "<char A 1\n"  // a later line for the same character does not replace the first
    "<char &bogus; 0\n"
    "<char \xC3\xA9 2\n"
    "<char &nbsp; 0\n"
    "<char \xF0\x9F\x98\x80 0\n"  // beyond 16 bits
    "<char x 7\n"                 // no such glyph
    "<char y -1\n"                // negative
    "<char z 3\n"                 // on page 12
    "<chars A 1\n"
    "something else\n";

TEST(BitmapFontDescription, ReadsMetricsGlyphsAndCharacters) {
  BitmapFont font;
  ASSERT_TRUE(font.parseDescription(kDescription));
  const BitmapFontMetrics& m = font.metrics();
  EXPECT_FLOAT_EQ(m.font_size, 20);
  EXPECT_FLOAT_EQ(m.space_length, 6);
  EXPECT_FLOAT_EQ(m.padding, 2);
  EXPECT_FLOAT_EQ(m.character_spacing, 1);
  EXPECT_FLOAT_EQ(m.line_spacing, 3);
  EXPECT_FLOAT_EQ(m.paragraph_spacing, 4);

  // All four glyph lines are kept, the page-12 one too. Only a character mapped to it is refused.
  ASSERT_EQ(font.glyphs().size(), 4u);
  const BitmapGlyph& plain = font.glyphs()[0];
  EXPECT_EQ(plain.page, 0);
  EXPECT_EQ(plain.offset_x, 1);
  // The y offset is stored negated: 15 in the file becomes -15.
  EXPECT_EQ(plain.offset_y, -15);
  EXPECT_EQ(plain.advance, 12);
  // Shifted by half the padding (1).
  EXPECT_EQ(plain.x0, 11);
  EXPECT_EQ(plain.y0, 21);
  EXPECT_EQ(plain.x1, 23);
  EXPECT_EQ(plain.y1, 37);
  // Width and height come from the shifted corners: 23 - 11 = 12 and 37 - 21 = 16.
  EXPECT_EQ(plain.width, 12);
  EXPECT_EQ(plain.height, 16);
  EXPECT_EQ(plain.corner_order[0], 1);
  EXPECT_EQ(plain.corner_order[1], 3);

  const BitmapGlyph& turned = font.glyphs()[1];
  // The corners (41,51) and (31,71) span 10 across and 20 down. Because the glyph lies turned,
  // width and height swap to 20 and 10.
  EXPECT_EQ(turned.width, 20);
  EXPECT_EQ(turned.height, 10);
  EXPECT_EQ(turned.corner_order[0], 3);
  EXPECT_EQ(turned.corner_order[1], 1);

  const BitmapGlyph& short_line = font.glyphs()[2];
  EXPECT_EQ(short_line.page, 1);
  EXPECT_EQ(short_line.x0, 1);
  EXPECT_EQ(short_line.y1, 1);  // missing, so 0, plus the shift

  // &quot; maps the double quote and &nbsp; is stored under the plain space. The first line for A
  // wins, and &bogus;, the 4-byte character, x, y and z are all dropped.
  const std::map<char16_t, int> expected{{u'A', 0}, {u'"', 1}, {u'\u00E9', 2}, {u' ', 0}};
  EXPECT_EQ(font.characters(), expected);
  // Pages up to the highest one a mapped glyph uses; none loaded yet.
  EXPECT_EQ(font.pages().size(), 2u);
  EXPECT_TRUE(font.pagesPending());

  int glyph = -1;
  float advance = 0;
  ASSERT_TRUE(font.findGlyph(u'A', glyph, advance));
  EXPECT_EQ(glyph, 0);
  EXPECT_FLOAT_EQ(advance, 12);
  EXPECT_FALSE(font.findGlyph(u'z', glyph, advance));
}

TEST(BitmapFontDescription, FailsWithoutAMappedCharacter) {
  BitmapFont font;
  // The only character line names an unknown entity, so no character ends up mapped and parsing
  // fails.
  EXPECT_FALSE(font.parseDescription("<font 20\n<glyph 0 0 0 5 0 0 4 4\n<char &bogus; 0\n"));
  BitmapFont empty;
  EXPECT_FALSE(empty.parseDescription(""));
}

TEST(BitmapFontDescription, OutlandishNumbersAreKeptInRange) {
  BitmapFont font;
  ASSERT_TRUE(
      font.parseDescription("<font 1e30 nan inf -1e9 12 3\n"
                            "<glyph 0 99999999999 -70000 5 2147483647 0 40000 4\n"
                            "<char a 0\n"));
  // 1e30, nan, inf and -1e9 all come out as 0 and only the ordinary 12 is kept. The zero padding
  // means no corner shift below.
  EXPECT_FLOAT_EQ(font.metrics().font_size, 0);
  EXPECT_FLOAT_EQ(font.metrics().space_length, 0);
  EXPECT_FLOAT_EQ(font.metrics().padding, 0);
  EXPECT_FLOAT_EQ(font.metrics().character_spacing, 0);
  EXPECT_FLOAT_EQ(font.metrics().line_spacing, 12);
  const BitmapGlyph& glyph = font.glyphs().at(0);
  // Glyph numbers are clamped to the 16-bit range: 99999999999, 2147483647 and 40000 all become
  // 32767. -70000 clamps to -32768 and is then negated.
  EXPECT_EQ(glyph.offset_x, 32767);
  EXPECT_EQ(glyph.offset_y, 32768);  // -(-32768)
  EXPECT_EQ(glyph.x0, 32767);
  EXPECT_EQ(glyph.x1, 32767);
}

TEST(SplitFontName, TrailingDigitsAreTheSize) {
  // Trailing digits give the size and the rest, lower-cased, gives the family. "font2x12" keeps
  // its inner 2, a name without digits gets size -1, and an all-digit name has an empty family.
  EXPECT_EQ(SplitFontName("Arial24").family, "arial");
  EXPECT_EQ(SplitFontName("Arial24").size, 24);
  EXPECT_EQ(SplitFontName("font2x12").family, "font2x");
  EXPECT_EQ(SplitFontName("font2x12").size, 12);
  EXPECT_EQ(SplitFontName("plain").size, -1);
  EXPECT_EQ(SplitFontName("99").family, "");
}

// Each test gets a fresh GameFolder for its files and a LogCapture running for its whole length.
class BitmapFontFileTest : public testing::Test {
 protected:
  GameFolder folder_;
  LogCapture log_;
};

TEST_F(BitmapFontFileTest, ParameterFileOverridesTheSpacing) {
  folder_.writeText("fonts/Arial24.txt", "<font 22 6 0 1 3 4\n<glyph 0 0 0 5 0 0 4 4\n<char a 0\n");
  // The .fnt file with the same base name is read as parameters. Keys match regardless of case, a
  // value that is no number gives 0, and font_size is not overridden here.
  folder_.writeText("fonts/Arial24.fnt",
                    "(space_length 7.5) (LINE_SPACING abc) (Paragraph_Spacing 9)\n"
                    "(font_size 99) [character_spacing 50] stray\n");
  BitmapFont font;
  ASSERT_TRUE(font.load("fonts/Arial24.txt"));
  // name() is the lower-cased path, while pageBase() keeps the case and drops the extension.
  EXPECT_EQ(font.name(), "fonts/arial24.txt");
  EXPECT_EQ(font.pageBase(), "fonts/Arial24");
  EXPECT_EQ(font.family(), "arial");
  EXPECT_EQ(font.size(), 24);
  const BitmapFontMetrics& m = font.metrics();
  EXPECT_FLOAT_EQ(m.font_size, 22);
  EXPECT_FLOAT_EQ(m.space_length, 7.5f);
  EXPECT_FLOAT_EQ(m.character_spacing, 1);  // an unnamed list is no key
  EXPECT_FLOAT_EQ(m.line_spacing, 0);       // not a number
  EXPECT_FLOAT_EQ(m.paragraph_spacing, 9);
}

TEST_F(BitmapFontFileTest, SizeComesFromTheFontSizeWithoutDigits) {
  folder_.writeText("plain.txt", "<font 18.6\n<glyph 0 0 0 5 0 0 4 4\n<char a 0\n");
  BitmapFont font;
  ASSERT_TRUE(font.load("plain.txt"));
  EXPECT_EQ(font.family(), "plain");
  // Without trailing digits the size is the font size 18.6 cut down to 18.
  EXPECT_EQ(font.size(), 18);
  EXPECT_EQ(font.pageBase(), "plain");
}

TEST_F(BitmapFontFileTest, SizeOfZeroIsRefused) {
  const char* glyphs = "<glyph 0 0 0 5 0 0 4 4\n<char a 0\n";
  folder_.writeText("tiny0.txt", std::string("<font 12\n") + glyphs);
  folder_.writeText("nosize.txt", std::string("<font 0.5\n") + glyphs);
  folder_.writeText("zero12.txt", std::string("<font 0\n") + glyphs);
  // tiny0 gets size 0 from its name, and nosize cuts 0.5 down to 0. zero12 has size 12 from its
  // name but a font size of 0, and a missing file can't be read; each is refused.
  for (const char* path : {"tiny0.txt", "nosize.txt", "zero12.txt", "missing.txt"}) {
    BitmapFont font;
    EXPECT_FALSE(font.load(path)) << path;
  }
}

}  // namespace
}  // namespace quib
