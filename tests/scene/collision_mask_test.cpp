// Collision masks built from PNG files written by the tests: the bit order and the channel
// threshold, sharing by path, the point test (edges, rotation, scale, bad numbers), script
// handles, and mask shapes on game objects.
#include "scene/collision_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "diag/log.h"
#include "render_test_support.h"
#include "scene/mask_shape_component.h"
#include "scene_test_support.h"

namespace quib::test {
namespace {

class CollisionMaskTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    folder_ = std::make_unique<GameFolder>();
    // A 10 x 10 mask, every pixel set in red only.
    Picture full(10, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) full.at(x, y)[0] = 255;
    }
    WritePng(*folder_ / "full.png", full, 4);
    // A 10 x 10 mask whose top row alone is set.
    Picture top(10, 10);
    for (int x = 0; x < 10; ++x) top.at(x, 0)[0] = 255;
    WritePng(*folder_ / "top.png", top, 4);
  }
  void TearDown() override {
    SceneTest::TearDown();  // the shapes go with the Lua state
    ReleaseAllCollisionMasks();
    folder_.reset();
  }

  std::unique_ptr<GameFolder> folder_;
};

TEST_F(CollisionMaskTest, BitsAreLeastSignificantFirstAndSetFrom128InTheChosenChannel) {
  // 10 x 2: row 0 has red 128 at x 0, red 127 at x 1, red 255 at x 9; row 1 has green 200 at
  // x 8 and alpha 130 at x 3.
  Picture picture(10, 2);
  picture.at(0, 0)[0] = 128;
  picture.at(1, 0)[0] = 127;
  picture.at(9, 0)[0] = 255;
  picture.at(8, 1)[1] = 200;
  picture.at(3, 1)[3] = 130;
  WritePng(*folder_ / "bits.png", picture, 4);
  WritePng(*folder_ / "bits_green.png", picture, 4);
  WritePng(*folder_ / "bits_alpha.png", picture, 4);

  CollisionMask* red = LoadCollisionMask("bits.png", kMaskRed);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->width, 10);
  EXPECT_EQ(red->height, 2);
  EXPECT_EQ(red->row_bytes, 2);
  EXPECT_EQ(red->bits, (std::vector<uint8_t>{0x01, 0x02, 0x00, 0x00}));

  CollisionMask* green = LoadCollisionMask("bits_green.png", kMaskGreen);
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->bits, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01}));
  EXPECT_TRUE(green->pixel(8, 1));
  EXPECT_FALSE(green->pixel(9, 0));

  CollisionMask* alpha = LoadCollisionMask("bits_alpha.png", kMaskAlpha);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->bits, (std::vector<uint8_t>{0x00, 0x00, 0x08, 0x00}));
}

TEST_F(CollisionMaskTest, APathIsLoadedOnceAndFreedWithItsLastRelease) {
  CollisionMask* first = LoadCollisionMask("full", kMaskRed);  // reads full.png
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "full.png");
  // Another channel for the same path gives the same mask.
  CollisionMask* second = LoadCollisionMask("full.png", kMaskAlpha);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->reference_count, 2);
  EXPECT_TRUE(first->pixel(3, 3));  // still the red channel
  EXPECT_FALSE(ReleaseCollisionMask(first));
  EXPECT_EQ(FindCollisionMask("full.png"), first);
  EXPECT_TRUE(ReleaseCollisionMask(first));
  EXPECT_EQ(FindCollisionMask("full.png"), nullptr);
}

TEST_F(CollisionMaskTest, AMissingMaskImageIsFatal) {
  EXPECT_THROW(LoadCollisionMask("nowhere", kMaskRed), ErrorException);
  EXPECT_EQ(FindCollisionMask("nowhere.png"), nullptr);
}

TEST_F(CollisionMaskTest, PointTestPlacesThePivotAndKeepsPointsJustOutsideOutside) {
  CollisionMask* mask = LoadCollisionMask("full", kMaskRed);
  ASSERT_NE(mask, nullptr);
  auto test = [&](float qx, float qy, float angle = 0, float sx = 1, float sy = 1) {
    return TestCollisionMask(mask, qx, qy, 100, 100, 5, 5, angle, sx, sy);
  };
  struct Case {
    float x, y;
    bool inside;
  };
  const Case cases[] = {
      {95, 95, true},       // pixel (0, 0)
      {104.9f, 104.9f, true},  // pixel (9, 9)
      {105, 100, false},    // pixel (10, 5): right of the mask
      {100, 105, false},    // below it
      {94.5f, 100, false},  // half a pixel left of the mask
      {100, 94.5f, false},  // half a pixel above it
  };
  for (const Case& c : cases) EXPECT_EQ(test(c.x, c.y), c.inside) << c.x << ", " << c.y;
  // Scale 2 doubles the mask about its pivot.
  EXPECT_TRUE(test(109, 100, 0, 2, 2));
  EXPECT_FALSE(test(111, 100, 0, 2, 2));
  // Mirrored by a negative scale: still the same extent.
  EXPECT_TRUE(test(104, 100, 0, -1, 1));
  // Nothing is inside a mask scaled to nothing, and no point that is not a number.
  EXPECT_FALSE(test(100, 100, 0, 0, 1));
  EXPECT_FALSE(test(100, 100, 0, 1, 0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(test(nan, 100));
  EXPECT_FALSE(test(100, 100, nan));
  EXPECT_FALSE(test(inf, 100));
  EXPECT_FALSE(test(1e30f, 100));
  ReleaseCollisionMask(mask);
}

TEST_F(CollisionMaskTest, RotationTurnsTheMaskClockwiseAboutItsPivot) {
  CollisionMask* mask = LoadCollisionMask("top", kMaskRed);
  ASSERT_NE(mask, nullptr);
  // Unrotated, the set row lies above the pivot; turned by 90 degrees it lies right of it.
  EXPECT_TRUE(TestCollisionMask(mask, 100, 95.5f, 100, 100, 5, 5, 0, 1, 1));
  EXPECT_FALSE(TestCollisionMask(mask, 104.5f, 100, 100, 100, 5, 5, 0, 1, 1));
  EXPECT_TRUE(TestCollisionMask(mask, 104.5f, 100, 100, 100, 5, 5, 90, 1, 1));
  EXPECT_FALSE(TestCollisionMask(mask, 100, 95.5f, 100, 100, 5, 5, 90, 1, 1));
  EXPECT_FALSE(TestCollisionMask(mask, 95.5f, 100, 100, 100, 5, 5, 90, 1, 1));
  ReleaseCollisionMask(mask);
}

TEST_F(CollisionMaskTest, ScriptHandlesLoadMeasureTestAndReleaseOnce) {
  Run(R"(
    m = gfx_collision_mask_load('top')
    local w, h = gfx_collision_mask_size(m)
    ev('size', w, h)
    ev(gfx_collision_mask_test(100, 95.5, m, 100, 100))
    ev(gfx_collision_mask_test(104.5, 100, m, 100, 100, 90))
    ev(gfx_collision_mask_test(100, 100, m, 100, 100))
    c = gfx_collision_mask_load('full', 0, 0, 'alpha')
    ev(gfx_collision_mask_test(100, 100, c, 100, 100))
  )");
  EXPECT_EQ(Events(), "size:10:10 true true false false");  // full.png has no alpha
  EXPECT_EQ(FindCollisionMask("top.png")->script_holds, 1);
  Run(R"(
    gfx_collision_mask_release(m)
    ev(pcall(gfx_collision_mask_release, m))
    ev(pcall(gfx_collision_mask_size, nil))
  )");
  std::string events = Events();
  EXPECT_NE(events.find("false:"), std::string::npos) << events;
  EXPECT_NE(events.find("gfx_collision_mask_size(NULL)"), std::string::npos) << events;
  EXPECT_EQ(FindCollisionMask("top.png"), nullptr);
}

TEST_F(CollisionMaskTest, AScriptsExtraReleaseLeavesTheShapesMask) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100})
    shape = MaskShapeComponent()
    o:attach_component(shape)
    shape:setup{mask = 'full', cx = -1, cy = -1}
    m = gfx_collision_mask_load('full')
    gfx_collision_mask_release(m)
    ev(pcall(gfx_collision_mask_release, m))
    ev(shape:point_inside(95, 95), shape:point_inside(94, 95))
  )");
  EXPECT_EQ(Events().substr(0, 6), "false:");
  const CollisionMask* mask = FindCollisionMask("full.png");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->reference_count, 1);
  EXPECT_EQ(mask->script_holds, 0);
  Run("ev(shape:point_inside(95, 95), shape:point_inside(94, 95))");
  EXPECT_EQ(Events(), "true:false");
}

TEST_F(CollisionMaskTest, MaskShapesShareOneMaskUntilBothAreGone) {
  Run(R"(
    a = MaskShapeComponent()
    a:setup{mask = 'full', cx = 2, cy = 3}
    b = MaskShapeComponent()
    b:setup{mask = 'full.png'}
    ev(a:x0(), a:y0(), a:x1(), a:y1())
    ev(b:x0(), b:y0(), b:x1(), b:y1())
  )");
  EXPECT_EQ(Events(), "-2:-3:8:7 0:0:10:10");
  const CollisionMask* mask = FindCollisionMask("full.png");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->reference_count, 2);
  Run("a = nil collectgarbage() collectgarbage()");
  ASSERT_EQ(FindCollisionMask("full.png"), mask);
  EXPECT_EQ(mask->reference_count, 1);
  Run("b = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(FindCollisionMask("full.png"), nullptr);
}

TEST_F(CollisionMaskTest, AMaskShapeFollowsItsObjectAndAnswersFalseWithoutMask) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 200, y = 100, angle = 90, scale = 2})
    shape = MaskShapeComponent()
    o:attach_component(shape)
    ev(shape:point_inside(200, 100))
    shape:setup{mask = 'top', cx = -1, cy = -1}
    s:update(0)
    s:render()
    -- the top row, doubled and turned right of the pivot: 8 to 10 pixels to the right
    ev(shape:point_inside(209, 100), shape:point_inside(207, 100), shape:point_inside(200, 91))
  )");
  EXPECT_EQ(Events(), "false true:false:false");
}

TEST_F(CollisionMaskTest, AMaskShapeMayBePlacedRelativeToASibling) {
  WritePng(*folder_ / "pic.png", Picture(8, 8), 4);
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o', {x = 100, y = 100})
    b = BitmapComponent()
    o:attach_component(b)
    b:setup{bitmap = 'pic.png', x = 50, id = 'pic'}
    shape = MaskShapeComponent()
    o:attach_component(shape)
    shape:setup{mask = 'full', relative_to = 'pic'}
    o:prepare_components()
    s:render()
    ev(shape:point_inside(155, 105), shape:point_inside(105, 105))
  )");
  // The mask's corner sits on the bitmap's position, 50 to the right of the object.
  EXPECT_EQ(Events(), "true:false");
}

TEST_F(CollisionMaskTest, AShapeWithoutMaskKeyIsFatal) {
  Run("shape = MaskShapeComponent()");
  EXPECT_THROW(Run("shape:setup{cx = 1}"), ErrorException);
  EXPECT_GE(LogCount("Mask not found: "), 1);
}

}  // namespace
}  // namespace quib::test
