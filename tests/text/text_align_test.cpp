// Alignment words and the default flags.
#include "text/text_align.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

TEST(ParseAlignment, JoinsTheFlagsOfKnownWords) {
  EXPECT_EQ(ParseAlignment(""), 0);
  EXPECT_EQ(ParseAlignment("left"), kAlignLeft);
  EXPECT_EQ(ParseAlignment("center vcenter"), kAlignCenter | kAlignVCenter);
  // Words may be split by spaces, '|' or commas, and case does not matter.
  EXPECT_EQ(ParseAlignment("RIGHT|block_left,bottom"),
            kAlignRight | kAlignBlockLeft | kAlignBottom);
  EXPECT_EQ(ParseAlignment("const_size"), kAlignConstWidth | kAlignConstHeight);
  EXPECT_EQ(ParseAlignment("block_vcenter const_width"), kAlignBlockVCenter | kAlignConstWidth);
  // Only whole known words count, so "middle" and "lefty" add no flag.
  EXPECT_EQ(ParseAlignment("middle lefty top"), kAlignTop);
}

TEST(ResolveAlignment, FillsTheDefaults) {
  // With nothing set, each axis falls back to left and top, and the block copies the line
  // alignment.
  EXPECT_EQ(ResolveAlignment(0), kAlignLeft | kAlignTop | kAlignBlockLeft | kAlignBlockTop);
  EXPECT_EQ(ResolveAlignment(kAlignRight | kAlignVCenter),
            kAlignRight | kAlignVCenter | kAlignBlockRight | kAlignBlockVCenter);
  // A given block flag is kept; only the missing block axis copies the line's, here bottom.
  EXPECT_EQ(ResolveAlignment(kAlignCenter | kAlignBottom | kAlignBlockLeft),
            kAlignCenter | kAlignBottom | kAlignBlockLeft | kAlignBlockBottom);
  // Const flags pass through and leave the defaults to fill in as with zero.
  EXPECT_EQ(ResolveAlignment(kAlignConstWidth),
            kAlignConstWidth | kAlignLeft | kAlignTop | kAlignBlockLeft | kAlignBlockTop);
}

}  // namespace
}  // namespace quib
