// The script functions' bitmap font renaming by the font scaling factor.
#include "text/font_scaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quib {
namespace {

TEST(ScaleBitmapFontNameTest, ScalesTheFirstNumberAndDropsWhatFollowsIt) {
  struct Case {
    const char* name;
    float factor;
    const char* expected;
  };
  const Case cases[] = {
      {"arial24", 0.5f, "arial12"},
      {"arial25", 0.5f, "arial13"},           // 12.5 + 0.5 truncated
      {"arial24_bold", 0.5f, "arial12"},      // the rest of the name is dropped
      {"arial24", 1.0f, "arial24"},
      {"arial", 0.5f, "arial"},               // no digit: unchanged
      {"", 2.0f, ""},
      {"big800", 2.0f, "big900"},             // clamped to 900
      {"n99999999999999999999", 1.0f, "n900"},  // never overflows
      {"arial24", -1.0f, "arial0"},           // clamped to 0
      {"arial24", NAN, "arial0"},
      {"f2x3", 3.0f, "f6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleBitmapFontName(c.name, c.factor), c.expected) << c.name << " " << c.factor;
  }
}

}  // namespace
}  // namespace quib
