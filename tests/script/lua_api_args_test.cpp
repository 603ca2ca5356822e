// Arguments of the API functions: integers truncated or rounded and saturated, never
// undefined; colour pairs; counted optional numbers.
#include "script/lua_api_args.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace quib {
namespace {

// Each test gets a bare Lua state without libraries. The functions under test read values straight
// off its stack.
class ApiIntArgTest : public testing::Test {
 protected:
  void SetUp() override { state_ = luaL_newstate(); }
  void TearDown() override { lua_close(state_); }
  lua_State* state_ = nullptr;
};

TEST_F(ApiIntArgTest, TruncatesTowardZeroAndSaturates) {
  struct Case {
    double value;
    int truncated;
    int rounded;
  };
  // -2.5 truncates to -2 but rounds away from zero to -3. 1e12 and infinity saturate to INT_MAX,
  // and NaN gives 0.
  const Case cases[] = {{2.7, 2, 3},
                        {-2.7, -2, -3},
                        {-2.5, -2, -3},
                        {1e12, INT_MAX, INT_MAX},
                        {-1e12, INT_MIN, INT_MIN},
                        {NAN, 0, 0},
                        {INFINITY, INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    lua_pushnumber(state_, c.value);
    EXPECT_EQ(ApiArgTruncatedInt(state_, -1), c.truncated) << c.value;
    EXPECT_EQ(ApiArgRoundedInt(state_, -1), c.rounded) << c.value;
    lua_pop(state_, 1);
  }
  // A numeric string converts like a number; a non-numeric string and nil give 0.
  lua_pushstring(state_, "12.9");
  EXPECT_EQ(ApiArgTruncatedInt(state_, -1), 12);
  lua_pushstring(state_, "size");
  EXPECT_EQ(ApiArgTruncatedInt(state_, -1), 0);
  lua_pushnil(state_);
  EXPECT_EQ(ApiArgTruncatedInt(state_, -1), 0);
}

TEST_F(ApiIntArgTest, ColourPairsReadHexTextAndClampAlpha) {
  struct Case {
    const char* color;  // null: nil
    double alpha;       // NAN: a string that is no number
    uint32_t expected;
  };
  // Alpha is scaled to a byte and truncated: 0.25 * 255 = 63.75 gives 0x3F, and 0.5 * 255 = 127.5
  // gives 0x7F.
  const Case cases[] = {
      {"ff8000", 1.0, 0xFFFF8000u},  {"FF8000", 1.0, 0xFFFF8000u},  // either case
      {"zz0000", 1.0, 0xFFFF0000u},                                 // letters beyond f are 15
      {"12345678", 0.5, 0x7F345678u},                               // low 24 bits kept
      {nullptr, 0.25, 0x3F00FF00u},                                 // default colour
      {"0000ff", -3.0, 0x000000FFu},  {"0000ff", 7.0, 0xFF0000FFu},  // alpha clamped
      {"0000ff", NAN, 0x7F0000FFu},                                 // default alpha
  };
  for (const Case& c : cases) {
    if (c.color) {
      lua_pushstring(state_, c.color);
    } else {
      lua_pushnil(state_);
    }
    if (std::isnan(c.alpha)) {
      lua_pushstring(state_, "half");
    } else {
      lua_pushnumber(state_, c.alpha);
    }
    EXPECT_EQ(ApiArgColor(state_, -2, -1, 0x00FF00u, 0.5), c.expected)
        << (c.color ? c.color : "nil") << " " << c.alpha;
    lua_pop(state_, 2);
  }
  // The top byte 0x80 = 128 becomes alpha. The rest split into 0xFF, 0x00 and 0x33 = 51, and 51 /
  // 255 = 0.2.
  const FloatColor split = SplitColor(0x80FF0033u);
  EXPECT_FLOAT_EQ(split.alpha, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(split.rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(split.rgb[1], 0.0f);
  EXPECT_FLOAT_EQ(split.rgb[2], 0.2f);
}

TEST_F(ApiIntArgTest, CountedNumbersTakeTheDefaultOnlyWhenTheCallIsShorter) {
  // A call (1, 2, nil, "x", "4") has five arguments: 3 is an explicit nil, 4 not a number.
  lua_pushnumber(state_, 1);
  lua_pushnumber(state_, 2);
  lua_pushnil(state_);
  lua_pushstring(state_, "x");
  lua_pushstring(state_, "4");
  struct Case {
    int index;
    double expected;
  };
  // Index 2 reads 2. Index 3 (nil) and index 4 ('x') read 0, not the default. Index 5 converts
  // '4'. Indices 6 and 9 lie past the five arguments and take the default 9.
  const Case cases[] = {{2, 2}, {3, 0}, {4, 0}, {5, 4}, {6, 9}, {9, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(ApiArgCountedNumber(state_, c.index, 9), c.expected) << c.index;
  }
}

}  // namespace
}  // namespace quib
