// Colour packing and the names scripts use for states.
#include <gtest/gtest.h>

#include <limits>

#include "render/render_color.h"
#include "render/render_types.h"

namespace quib {
namespace {

// The result holds 32 bits, so of a longer string only the last eight digits survive:
// "1234567890abcdef" gives 0x90abcdef.
TEST(RenderColorTest, ParseHexColorReadsDigitsFromTheRight) {
  EXPECT_EQ(ParseHexColor("ff8000"), 0xff8000u);
  EXPECT_EQ(ParseHexColor("FG"), 0xffu);  // letters past F count as 15
  EXPECT_EQ(ParseHexColor("#1a"), 0x1au);  // other characters count as 0
  EXPECT_EQ(ParseHexColor(""), 0u);
  EXPECT_EQ(ParseHexColor("1234567890abcdef"), 0x90abcdefu);  // no length limit
}

TEST(RenderColorTest, ColorWithAlphaReplacesTheAlphaByte) {
  // The alpha factor is clamped to 0..1 and scaled to a byte, so 2 gives 0xff, -1 gives 0 and 0.5
  // gives 0x7f. With no string, the fallback colour keeps its RGB bytes.
  EXPECT_EQ(ColorWithAlpha("ff0000", 2, 0), 0xffff0000u);
  EXPECT_EQ(ColorWithAlpha("ff0000", -1, 0), 0x00ff0000u);
  EXPECT_EQ(ColorWithAlpha("aa112233", 0.5f, 0), 0x7f112233u);
  EXPECT_EQ(ColorWithAlpha(nullptr, 1, 0x12345678u), 0xff345678u);
}

TEST(RenderColorTest, PackColorClampsEveryChannelAndNaN) {
  // Channels pack from the high byte down as alpha, red, green, blue. A value of 0.5 truncates to
  // 0x7f, out-of-range values clamp, and NaN becomes 0.
  EXPECT_EQ(PackColor(1, 0.5f, 0, 1), 0xffff7f00u);
  EXPECT_EQ(PackColor(2, -1, 0, 0.5f), 0x7fff0000u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(PackColor(nan, nan, nan, nan), 0u);
}

TEST(RenderColorTest, NameLookupsIgnoreCaseAndFallBack) {
  EXPECT_EQ(BlendFactorFromName("srcalpha"), kBlendSrcAlpha);
  EXPECT_EQ(BlendFactorFromName("InvDestColor"), kBlendInvDestColor);
  EXPECT_EQ(BlendFactorFromName("bogus"), kBlendKeep);
  EXPECT_EQ(BlendFactorFromName(nullptr), kBlendKeep);
  EXPECT_EQ(CompareFuncFromName("greaterequal"), 6);
  EXPECT_EQ(CompareFuncFromName("NEVER"), 0);
  EXPECT_EQ(CompareFuncFromName(nullptr), 7);
  EXPECT_EQ(CullModeFromName("back"), 2);
  EXPECT_EQ(CullModeFromName("FRONT"), 3);
  EXPECT_EQ(CullModeFromName(""), 4);
  EXPECT_EQ(CullModeFromName("sideways"), 1);
}

}  // namespace
}  // namespace quib
