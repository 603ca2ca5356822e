// World transforms kept by change: a node recomputes its world values only when its own local
// values or its parent's effective values changed, so every change anywhere up the chain must
// still reach the nodes below it, in the frame it happens.
#include <gtest/gtest.h>

#include "scene_test_support.h"

namespace quib::test {
namespace {

using WorldTransformTest = SceneTest;

// A scene with a layer, an object p and an object c placed relative to p.
constexpr const char* kChain = R"(
  s = new_scene('l')
  l = s:layer('l')
  p = obj(l, 'p', {x = 10, y = 0})
  c = obj(l, 'c', {x = 5, y = 1, relative_to = 'p'})
  function abs(node)
    local x, y = node:xy_abs()
    return string.format('%g,%g', math.floor(x * 1000 + 0.5) / 1000,
                         math.floor(y * 1000 + 0.5) / 1000)
  end
)";

TEST_F(WorldTransformTest, EveryChangeUpTheChainReachesTheChildAtTheNextRender) {
  Run(kChain);
  struct Step {
    const char* change;
    const char* child;  // c's world position after the change and a render
  };
  const Step steps[] = {
      {"", "15,1"},
      {"p:set_x(20)", "25,1"},                 // the parent moves
      {"c:set_y(2)", "25,2"},                  // the child moves, its parent does not
      {"l:set_xy(100, 50)", "125,52"},         // the grandparent moves
      {"s:set_x(1000)", "1125,52"},            // the scene (no parent) moves
      {"l:set_scale(2)", "1150,54"},           // a scale up the chain
      {"l:set_angle(90)", "1096,100"},         // a rotation up the chain
      {"l:set_angle(0) l:set_scale(1)", "1125,52"},
      {"p:set_x(20) c:set_y(2)", "1125,52"},   // values set again unchanged
      {"s:set_x(0) l:set_xy(0, 0)", "25,2"},
  };
  for (const Step& step : steps) {
    Run(step.change);
    Run("s:render()");
    EXPECT_EQ(Eval("abs(c)"), step.child) << step.change;
  }
}

TEST_F(WorldTransformTest, WorldValuesStillChangeOnlyAtRenderAndSetup) {
  Run(kChain);
  Run("s:render() p:set_x(30)");
  // Until a render (or a setup) the stored world values stay as they were.
  EXPECT_EQ(Eval("abs(c)"), "15,1");
  // The child's setup uses its parent's stored world values, still those of the last render.
  Run("c:setup{}");
  EXPECT_EQ(Eval("abs(c)"), "15,1");
  Run("p:setup{} c:finalize_setup()");
  EXPECT_EQ(Eval("abs(c)"), "35,1");
  Run("p:set_x(40) s:render()");
  EXPECT_EQ(Eval("abs(c)"), "45,1");
}

TEST_F(WorldTransformTest, InterpolatedParentsMoveTheirChildrenEveryFrame) {
  Run(kChain);
  Run("p:set_x('0=0 1=100') l:set_y('0=0 1=40')");
  const char* expected[] = {"30,11", "55,21", "80,31", "105,41", "105,41"};
  for (const char* child : expected) {
    Run("s:update(0.25) s:render()");
    EXPECT_EQ(Eval("abs(c)"), child);
  }
  EXPECT_EQ(Eval("tostring(p:is_x_interpolating())"), "false");
  // An interpolated child under a still parent moves too.
  Run("c:set_x('0=0 1=-100')");
  Run("s:update(0.5) s:render()");
  EXPECT_EQ(Eval("abs(c)"), "50,41");
}

TEST_F(WorldTransformTest, ANewParentIsFollowedAtOnce) {
  Run(kChain);
  Run("q = obj(l, 'q', {x = 500, y = 500}) s:render()");
  EXPECT_EQ(Eval("abs(c)"), "15,1");
  // relative_to names another object: c's values do not change, its parent does.
  Run("c:setup{relative_to = 'q'} s:render()");
  EXPECT_EQ(Eval("abs(c)"), "505,501");
  // The parent goes: c falls back to the layer.
  Run("q:kill() s:update(0.1) s:render()");
  EXPECT_EQ(Eval("abs(c)"), "5,1");
}

}  // namespace
}  // namespace quib::test
