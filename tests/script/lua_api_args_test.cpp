// Integer arguments of the API functions: truncated or rounded, saturated, never undefined.
#include "script/lua_api_args.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace quib {
namespace {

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
  lua_pushstring(state_, "12.9");
  EXPECT_EQ(ApiArgTruncatedInt(state_, -1), 12);
  lua_pushstring(state_, "size");
  EXPECT_EQ(ApiArgTruncatedInt(state_, -1), 0);
  lua_pushnil(state_);
  EXPECT_EQ(ApiArgTruncatedInt(state_, -1), 0);
}

}  // namespace
}  // namespace quib
