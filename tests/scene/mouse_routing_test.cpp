// Mouse routing through the layers and objects of a scene, and the hit tests of box and
// circle shapes.
#include <gtest/gtest.h>

#include <ostream>

#include "base/engine_config.h"
#include "input/input.h"
#include "scene_test_support.h"

namespace quib::test {
namespace {

// Each test moves the mouse with SetMouse and SetButtons, steps the scene with Update, and then
// compares Events(), the ordered log of "id:callback" entries that the button callbacks write
// through ev.
class MouseRoutingTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Two overlapping 100 x 100 buttons at (100, 100) in layer 'low', 'under' below 'over';
    // a third one in layer 'top' at (300, 100). Every callback is recorded.
    Run(R"(
      s = new_scene('low', 'top')
      function button(layer, id, x, settings)
        local o = obj(layer, id, {x = x, y = 100})
        for _, name in ipairs{'on_mouse_over', 'on_mouse_in', 'on_mouse_out', 'on_left_click',
                              'on_right_click', 'on_left_down', 'on_right_down'} do
          o[name] = function(self) ev(self:id(), (name:gsub('on_', ''))) end
        end
        o:finalize_setup()
        box(o, settings or {w = 100, h = 100})
        return o
      end
      under = button(s:layer('low'), 'under', 100)
      over = button(s:layer('low'), 'over', 100)
      far = button(s:layer('top'), 'far', 300)
    )");
  }
  void TearDown() override {
    // g_config is shared global state, so a test that turns on iOS simulation must have it reset
    // here, or the later tests would get clicks on release.
    g_config.ios_simulation = false;
    SceneTest::TearDown();
  }
  // Routing and callbacks happen inside the scene update, so a SetMouse or SetButtons call takes
  // effect only at the next Update.
  void Update() { Run("s:update(0.1)"); }
};

TEST_F(MouseRoutingTest, OnlyTheUpperOfTwoSolidShapesGetsTheMouse) {
  SetMouse(150, 150);
  SetButtons(true, true, false);
  Update();
  // For the object hit, mouse_in comes first, then the button callbacks, then mouse_over. 'under'
  // gets nothing because the solid shape of 'over' stops the routing.
  EXPECT_EQ(Events(), "over:mouse_in over:left_down over:left_click over:mouse_over");
  EXPECT_EQ(Eval("s:object_under_cursor():id()"), "over");
  SetButtons(true, false, false);
  Update();
  // The first flag stays set and the second is cleared, so left_down repeats without a second
  // left_click: one click per press.
  EXPECT_EQ(Events(), "over:left_down over:mouse_over");
  SetMouse(350, 150);
  SetButtons(false, false, true);
  Update();
  // On a move to another object, the new object's mouse_in and mouse_over come before the old
  // object's mouse_out.
  EXPECT_EQ(Events(), "far:mouse_in far:mouse_over over:mouse_out");
  SetMouse(0, 0);
  Update();
  EXPECT_EQ(Events(), "far:mouse_out");
  // The extra parentheses turn an empty return into a single nil, so tostring always gets exactly
  // one argument.
  EXPECT_EQ(Eval("tostring((s:object_under_cursor()))"), "nil");
}

TEST_F(MouseRoutingTest, PassThroughShapesLetTheMouseReachTheObjectsBelow) {
  Run("over:component('box_shape'):set_pass_through(true)");
  SetMouse(150, 150);
  SetButtons(true, true, false);
  Update();
  EXPECT_EQ(Events(),
            "over:mouse_in over:left_down over:left_click over:mouse_over "
            "under:mouse_in under:left_down under:left_click under:mouse_over");
  // Both objects get the full set of callbacks, the upper one first, and the cursor object is the
  // last one reached.
  EXPECT_EQ(Eval("s:object_under_cursor():id()"), "under");
}

TEST_F(MouseRoutingTest, AnUpperObjectHidesTheMouseAndTheHiddenOneGetsOut) {
  Run("over:set_enabled(false)");
  SetMouse(150, 150);
  Update();
  EXPECT_EQ(Events(), "under:mouse_in under:mouse_over");
  Run("over:set_enabled(true)");
  Update();
  // Once it is enabled again, 'over' takes the mouse back, and 'under' gets its mouse_out in that
  // same step.
  EXPECT_EQ(Events(), "over:mouse_in over:mouse_over under:mouse_out");
}

TEST_F(MouseRoutingTest, LockedLayersRouteNothing) {
  SetMouse(150, 150);
  Run("s:layer('low'):lock_input(true)");
  Update();
  EXPECT_EQ(Events(), "");
  // Locking the update of the whole scene silences routing as well, and the check below shows that
  // this lock is reported by each layer.
  Run("s:layer('low'):lock_input(false) s:lock_update(true)");
  Update();
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(Eval("s:layer('top'):is_update_locked()"), "true");
}

TEST_F(MouseRoutingTest, IgnoreNextClickSuppressesClicksUntilAButtonIsReleased) {
  SetMouse(150, 150);
  Run("s:ignore_next_click_message()");
  SetButtons(true, true, false);
  Update();
  // The press after ignore_next_click_message still gives left_down, but no click.
  EXPECT_EQ(Events(), "over:mouse_in over:left_down over:mouse_over");
  SetButtons(false, false, true);
  Update();
  EXPECT_EQ(Events(), "over:mouse_over");
  SetButtons(true, true, false);
  Update();
  // After the release step, the next press clicks as usual.
  EXPECT_EQ(Events(), "over:left_down over:left_click over:mouse_over");
}

TEST_F(MouseRoutingTest, IosSimulationClicksOnRelease) {
  g_config.ios_simulation = true;
  SetMouse(150, 150);
  SetButtons(true, true, false);
  Update();
  EXPECT_EQ(Events(), "over:mouse_in over:left_down over:mouse_over");
  SetButtons(false, false, true);
  Update();
  // In iOS simulation the press gives only left_down; left_click comes in the step that reports
  // the release.
  EXPECT_EQ(Events(), "over:left_click over:mouse_over");
}

TEST_F(MouseRoutingTest, AKilledHitShapeIsNoLongerConsulted) {
  SetMouse(150, 150);
  Update();
  EXPECT_EQ(Events(), "over:mouse_in over:mouse_over");
  // A dead shape is skipped at once and deleted at the end of its object's update.
  Run("over:component('box_shape'):kill()");
  Update();
  // 'under' takes the mouse in the same step the shape is killed.
  EXPECT_EQ(Events(), "under:mouse_in under:mouse_over");
  Update();
  EXPECT_EQ(Events(), "under:mouse_over");
  // By the following update the dead shape has been deleted, so the object has no components left.
  EXPECT_EQ(Eval("#over:components()"), "0");
}

// A layer skips the walk of its objects for the mouse while none of them has a hit shape. A
// shape given after a walk found none, an object attached with one, and a shaped object
// disabled during walks and enabled again are all routed (one layer each).
TEST_F(MouseRoutingTest, ShapesThatComeAfterAWalkFoundNoneAreRouted) {
  Run(R"(
    function watched(o)
      o.on_mouse_in = function(self) ev(self:id(), 'in') end
      o:finalize_setup()
      return o
    end
    p = new_scene('a', 'b', 'c')
    first = watched(obj(p:layer('a'), 'first', {x = 100, y = 100}))
    p:update(0.1)
    box(first, {w = 100, h = 100})
  )");
  SetMouse(150, 150);
  // The box was given only after the update above had walked the layer and found no shape.
  Run("p:update(0.1)");
  EXPECT_EQ(Events(), "first:in");
  Run(R"(
    second = GameObject()
    box(second, {w = 100, h = 100})
    p:layer('b'):attach_object(second)
    second:setup{id = 'second', x = 300, y = 100}
    watched(second)
    p:render()  -- a shape's place on screen is taken at render time
  )");
  SetMouse(350, 150);
  Run("p:update(0.1)");
  EXPECT_EQ(Events(), "second:in");
  // While 'third' is disabled, the two updates find no enabled shape in layer 'c'. Enabling it
  // must bring routing back.
  Run(R"(
    third = watched(obj(p:layer('c'), 'third', {x = 500, y = 100}))
    box(third, {w = 100, h = 100})
    third:set_enabled(false)
    p:update(0.1)
    p:update(0.1)
    third:set_enabled(true)
  )");
  SetMouse(550, 150);
  Run("p:update(0.1)");
  EXPECT_EQ(Events(), "third:in");
}

TEST_F(MouseRoutingTest, FollowMouseMovesTheObjectInTheLayersFrame) {
  Run(R"(
    s:layer('low'):set_xy(10, 20)
    follower = obj(s:layer('low'), 'follower', {follow_mouse = true})
    s:render()  -- world values are taken at render time
  )");
  SetMouse(200.4f, 300.6f);
  Update();
  // The mouse minus the layer offset is 190.4, 280.6. The expected 190,281 are those values
  // rounded to the nearest whole number.
  EXPECT_EQ(Eval("follower:x() .. ',' .. follower:y()"), "190,281");
  EXPECT_EQ(Eval("table.concat({s:layer('low'):mouse_xy()}, ',')"), "190,281");
}

// One hit test: a shape class and its settings, the object's settings, a point in screen units,
// and whether that point is expected inside the shape.
struct HitCase {
  const char* kind;    // the shape class
  const char* shape;   // settings of the shape component, a Lua table
  const char* object;  // settings of the object
  float x, y;
  bool inside;
};

// Test names show the case, not the bytes of the pointers in it.
void PrintTo(const HitCase& c, std::ostream* os) {
  *os << c.kind << " " << c.shape << " on " << c.object << " at (" << c.x << ", " << c.y
      << ")";
}

class ShapeHitTest : public SceneTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ShapeHitTest, PointInside) {
  const HitCase& c = GetParam();
  // Each case builds a fresh scene, so the object's settings are the only transform on the shape.
  Run(std::string("s = new_scene('l') o = obj(s:layer('l'), 'o', ") + c.object + ")");
  // The render places the shape on screen, and point_inside tests against that placement.
  Run(std::string("c = ") + c.kind + "() o:attach_component(c) c:setup(" + c.shape +
      ") s:render()");
  // 96 bytes leave room for the call text plus two numbers printed with %g.
  char call[96];
  std::snprintf(call, sizeof call, "c:point_inside(%g, %g)", static_cast<double>(c.x),
                static_cast<double>(c.y));
  EXPECT_EQ(Eval(call), c.inside ? "true" : "false");
}

// Box cases: w 100 with cx 50 at x 200 spans 150 to 250, and h 50 with cy 25 at y 200 spans 175 to
// 225. So (150, 175) on the top-left corner is inside, while (250, 200) on the right edge and
// (149.9, 200) are outside. With scale 2, the 10-unit box covers 0 to 20, so 19 is inside and 21
// is outside. Circle cases: scale_x 2 stretches radius 10 to 20 along x only, so (115, 100) is
// inside and (100, 115) is outside.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeHitTest,
    ::testing::Values(HitCase{"BoxShapeComponent", "{w = 100, h = 50, cx = 50, cy = 25}",
                              "{x = 200, y = 200}", 150, 175, true},
                      HitCase{"BoxShapeComponent", "{w = 100, h = 50, cx = 50, cy = 25}",
                              "{x = 200, y = 200}", 250, 200, false},
                      HitCase{"BoxShapeComponent", "{w = 100, h = 50, cx = 50, cy = 25}",
                              "{x = 200, y = 200}", 149.9f, 200, false},
                      HitCase{"BoxShapeComponent", "{w = 100, h = 50, cx = 50, cy = 25}",
                              "{x = 200, y = 200, angle = 90}", 220, 240, true},
                      HitCase{"BoxShapeComponent", "{x0 = 0, y0 = 0, x1 = 10, y1 = 10}",
                              "{x = 0, y = 0, scale = 2}", 19, 19, true},
                      HitCase{"BoxShapeComponent", "{x0 = 0, y0 = 0, x1 = 10, y1 = 10}",
                              "{x = 0, y = 0, scale = 2}", 21, 5, false},
                      // An empty box (no size given) contains nothing.
                      HitCase{"BoxShapeComponent", "{}", "{}", 0, 0, false},
                      HitCase{"CircleShapeComponent", "{radius = 10}",
                              "{x = 100, y = 100, scale_x = 2}", 115, 100, true},
                      HitCase{"CircleShapeComponent", "{radius = 10}",
                              "{x = 100, y = 100, scale_x = 2}", 100, 115, false},
                      // Without a size the squared radius -1 acts as 1.
                      HitCase{"CircleShapeComponent", "{}", "{}", 1, 0, true}));

}  // namespace
}  // namespace quib::test
