// The gfx_ functions' argument conversions that leave no picture of their own: the one-shot
// sprite crop as the next sprite lookup sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/texture.h"
#include "script/lua_base.h"
#include "script/lua_test_support.h"

namespace quib::test {
namespace {

class LuaApiGraphicsTest : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    LuaRegisterApi();
    texture_.texture_width = 64;
    texture_.texture_height = 64;
    texture_.sprites = {Sprite{"s", 8, 8, 32, 16, 0, 0}};
  }

  // The source rectangle (x, y, width, height in texture pixels) of the next lookup of "s".
  std::string NextRect() {
    const SpriteRect rect = GetSpriteRect(&texture_, "s");
    auto pixels = [](float value) { return std::to_string(std::lround(value * 64)); };
    return pixels(rect.u0) + " " + pixels(rect.v0) + " " +
           std::to_string(std::lround(rect.width)) + " " +
           std::to_string(std::lround(rect.height));
  }

  Texture texture_;
};

TEST_F(LuaApiGraphicsTest, CropArgumentsAreTruncatedAndTheTopNeverNegative) {
  struct Case {
    const char* arguments;
    const char* rect;
  };
  const Case cases[] = {
      {"10, -5, 50, 40", "18 8 22 16"},     // y raised to 0; the crop stays inside the sprite
      {"4, 2, 8, 4", "12 10 8 4"},
      {"2.9, 3.9, 5.9, 6.9", "10 11 5 6"},  // truncated toward zero
      {"'4', '2', '8', '4'", "12 10 8 4"},  // numeric strings
      {"1e12, 0, 4, 4", "40 8 0 4"},        // saturated, then kept inside the sprite
      {"0, 0, -8, 0", "8 8 24 16"},         // 0 or less: counted from the far edge
      {"'left', 2, 8, 4", "8 8 32 16"},     // no number first: the crop (-1, 0, 0, 0)
      {"nil", "8 8 32 16"},
  };
  for (const Case& c : cases) {
    Run(std::string("gfx_crop_sprite(") + c.arguments + ")");
    EXPECT_EQ(NextRect(), c.rect) << c.arguments;
    EXPECT_EQ(NextRect(), "8 8 32 16") << "one draw only: " << c.arguments;
  }
}

TEST_F(LuaApiGraphicsTest, APermanentCropIsALuaErrorAndSetsNothing) {
  Run("ok, message = pcall(gfx_crop_sprite, 4, 2, 8, 4, false)");
  EXPECT_EQ(Eval("ok"), "false");
  EXPECT_NE(Eval("message").find("Permanent crop is no longer supported!"), std::string::npos);
  EXPECT_EQ(NextRect(), "8 8 32 16");
}

}  // namespace
}  // namespace quib::test
