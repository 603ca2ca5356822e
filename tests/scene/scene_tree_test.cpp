// The scene tree driven from scripts: update order, deferred deletion, structural change
// during walks, links to departed nodes, callbacks and their refusals.
#include <gtest/gtest.h>

#include "diag/log.h"
#include "scene_test_support.h"

namespace quib::test {
namespace {

using SceneTreeTest = SceneTest;

// 'high' is attached after 'low' yet updated first, so the top layer runs first. a marks b dead,
// so the walk skips b but still reaches c. on_kill still sees dead() as false.
TEST_F(SceneTreeTest, UpdatesTopLayerFirstObjectsInOrderAndDeletesTheDeadAtTheEnd) {
  Run(R"(
    s = new_scene('low', 'high')
    for _, id in ipairs{'low', 'high'} do
      local l = s:layer(id)
      function l:on_update(dt) ev('layer', self:id()) end
      l:finalize_setup()
    end
    local low = s:layer('low')
    for _, id in ipairs{'a', 'b', 'c'} do
      local o = obj(low, id)
      function o:on_update(dt)
        ev(self:id())
        -- a kills b (a sibling still ahead in the walk) and itself
        if self:id() == 'a' then low:object('b'):kill() self:kill() end
      end
      function o:on_kill() ev('kill', self:id(), self:dead()) end
      function o:on_destroy() ev('destroy', self:id(), tostring((low:object(self:id())))) end
      o:finalize_setup()
    end
    s:update(0.1)
  )");
  // b is dead before its turn: skipped; a is updated to the end of its on_update. Both are
  // deleted after the pass, unlinked before on_destroy runs.
  EXPECT_EQ(Events(),
            "layer:high layer:low a kill:b:false kill:a:false c destroy:a:nil destroy:b:nil");
  // Only c remains on the second pass: the end of the first pass really removed a and b from the
  // layer.
  Run("s:update(0.1)");
  EXPECT_EQ(Events(), "layer:high layer:low c");
  EXPECT_EQ(Eval("#s:layer('low'):objects()"), "1");
}

TEST_F(SceneTreeTest, ObjectsKilledInALockedLayerWaitForItsNextUpdate) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    o = obj(l, 'o')
    function o:on_destroy() ev('destroy') end
    o:finalize_setup()
    l:lock_update(true)
    o:kill()
    s:update(0.1)
  )");
  // While the layer is locked it is neither updated nor cleared of its dead, so the kill stays
  // pending and o is still listed.
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(Eval("#l:objects()"), "1");
  Run("l:lock_update(false) s:update(0.1)");
  EXPECT_EQ(Events(), "destroy");
  EXPECT_EQ(Eval("o[0]"), "0");  // its table outlives it, marked deleted
}

TEST_F(SceneTreeTest, KillOnADeadNodeFiresNothing) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    function o:on_kill() ev('kill') self:kill() end
    o:finalize_setup()
    o:kill()
    o:kill()
  )");
  // The kill from inside on_kill and the second explicit kill both find o already dead, so on_kill
  // fires once.
  EXPECT_EQ(Events(), "kill");
}

// Every structural change from inside a walk: the walk goes on over the children it started
// with; removed children are skipped and destroyed when the walk ends.
TEST_F(SceneTreeTest, StructuralChangesDuringTheWalkAreSafe) {
  // z = 5 - i gives o1 z 4 down to o4 z 1, yet o1 runs before o2: the walk keeps attachment order,
  // and sort() waits for the walk to end.
  Run(R"(
    s = new_scene('l', 'top')
    l = s:layer('l')
    for i = 1, 4 do
      local o = obj(l, 'o' .. i, {z = 5 - i})
      function o:on_update()
        ev(self:id())
        if self:id() == 'o2' then
          l:sort()                      -- postponed to the end of the walk
          n = obj(l, 'new', {z = 10})   -- joins the next pass
          l:remove_all_objects()        -- o3, o4 are skipped from here
        end
      end
      function o:on_destroy() ev('destroy', self:id()) end
      o:finalize_setup()
    end
    s:update(0.1)
  )");
  // 'new' is attached and then removed in the same callback, so it is never updated; it has no
  // on_destroy, so nothing is recorded for it.
  EXPECT_EQ(Events(), "o1 o2 destroy:o1 destroy:o2 destroy:o3 destroy:o4");
  EXPECT_EQ(Eval("#l:objects()"), "0");
  // Its table survives with slot 0 set to 0, so the removed 'new' was deleted at the end of the
  // walk too.
  EXPECT_EQ(Eval("n[0]"), "0");
}

TEST_F(SceneTreeTest, RemovingLayersFromAnObjectCallbackDefersTheirDeletion) {
  Run(R"(
    s = new_scene('a', 'b')
    for _, id in ipairs{'a', 'b'} do
      local l = s:layer(id)
      function l:on_destroy() ev('destroy', self:id()) end
      l:finalize_setup()
      local o = obj(l, id .. '1')
      function o:on_update() ev(self:id()) s:remove_all_layers() end
      function o:on_destroy() ev('destroy', self:id()) end
      o:finalize_setup()
    end
    s:update(0.1)
  )");
  // b is updated first (top); its object removes every layer: a is never updated.
  EXPECT_EQ(Events(), "b1 destroy:a destroy:a1 destroy:b destroy:b1");
  // The removed layers are gone once the pass ends, together with their objects.
  EXPECT_EQ(Eval("#s:layers()"), "0");
}

TEST_F(SceneTreeTest, ReentrantUpdateAndRenderAreRefused) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    function o:on_update(dt) ev('update') s:update(dt) end
    function o:on_render() ev('render') s:render() end
    o:finalize_setup()
    s:update(0.1)
    s:render()
  )");
  // The nested update and render are refused with a logged error instead of recursing, so each
  // callback runs once.
  EXPECT_EQ(Events(), "update render");
  EXPECT_EQ(LogCount("Scene update called while the scene is updating"), 1);
  EXPECT_EQ(LogCount("Scene render called while the scene is rendering"), 1);
}

TEST_F(SceneTreeTest, DependantsOfADepartedObjectFallBackToTheLayer) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    l:set_xy(5, 5)
    p = obj(l, 'p', {x = 100, y = 0})
    c = obj(l, 'c', {x = 10, y = 0, relative_to = 'p'})
    s:render()
    before = c:x_abs()
    p:kill()
    s:update(0.1)
    s:render()
    after = c:x_abs()
  )");
  // Before: layer 5 + p 100 + c 10 = 115. After p is killed and deleted at the end of the update,
  // c is placed against the layer: 5 + 10 = 15.
  EXPECT_EQ(Eval("before"), "115");
  EXPECT_EQ(Eval("after"), "15");
}

TEST_F(SceneTreeTest, WorldTransformFollowsTheParentsRotationAndScale) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    l:setup{x = 100, y = 50, angle = 90, scale_x = 2, scale_y = 3}
    o = obj(l, 'o', {x = 10, y = 0})
    s:render()
  )");
  // Local (10,0) scaled by (2,3) gives (20,0). Turned by 90 degrees it becomes (0,20). Adding the
  // layer's (100,50) gives (100,70).
  EXPECT_EQ(Eval("math.floor(o:x_abs() + 0.5) .. ',' .. math.floor(o:y_abs() + 0.5)"), "100,70");
  EXPECT_EQ(Eval("o:angle_abs() .. ',' .. o:scale_x_abs() .. ',' .. o:scale_y_abs()"), "90,2,3");
  // The scene has no parent, so its world position is the origin.
  EXPECT_EQ(Eval("table.concat({s:xyz_abs()}, ',')"), "0,0,0");
  EXPECT_EQ(Eval("select(3, o:xyz_abs())"), "0");
}

TEST_F(SceneTreeTest, SoloLayerOnlyFromThisSceneAndClearedWhenItGoes) {
  Run(R"(
    s = new_scene('a', 'b')
    other = new_scene('x')
    for _, l in ipairs(s:layers()) do
      function l:on_update() ev(self:id()) end
      l:finalize_setup()
    end
    s:set_solo_update(other:layer('x'))
    s:update(0.1)
    s:layer('a'):setup{solo_update = true}
    s:update(0.1)
    s:layer('a'):kill()
    s:update(0.1)
    s:update(0.1)
  )");
  // The other scene's layer is refused and logged, so update 1 runs b then a. Update 2 runs only
  // the solo a. Update 3 runs nothing while a is dead but not yet deleted. Once a is deleted the
  // solo is cleared, and update 4 runs b.
  EXPECT_EQ(Events(), "b a a b");
  EXPECT_EQ(LogCount("is not a layer of this scene"), 1);
}

TEST_F(SceneTreeTest, ListsFilterByIdPrefixAndSortIsStable) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    for _, entry in ipairs{{'enemy1', 3}, {'hero', 1}, {'enemy2', 2}, {'enemy', 1}} do
      obj(l, entry[1], {z = entry[2]})
    end
    function ids(list)
      local out = {}
      for i, o in ipairs(list) do out[i] = o:id() end
      return table.concat(out, ',')
    end
  )");
  // A trailing '*' filters by id prefix. A name without it, or with a leading '*', returns every
  // object.
  EXPECT_EQ(Eval("ids(l:objects('enemy*'))"), "enemy1,enemy2,enemy");
  EXPECT_EQ(Eval("ids(l:objects('enemy'))"), "enemy1,hero,enemy2,enemy");
  EXPECT_EQ(Eval("ids(l:objects('*x'))"), "enemy1,hero,enemy2,enemy");
  Run("l:sort()");
  // Sorting is by ascending z and stable. hero and enemy share z 1 and keep their attachment
  // order, then enemy2 (2) and enemy1 (3).
  EXPECT_EQ(Eval("ids(l:objects())"), "hero,enemy,enemy2,enemy1");
  EXPECT_EQ(Eval("l:object('enemy2') == l:objects()[3]"), "true");
  EXPECT_EQ(Eval("(l:object('nobody'))"), "nil");
}

TEST_F(SceneTreeTest, KillTimerAlphaAndInterpolatedChannels) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    l:set_alpha(0.5)
    o = obj(l, 'o', {alpha = 0.5, kill_timer = 0.5})
    function o:on_kill() ev('killed', self:dead()) end
    o:finalize_setup()
    alpha_abs = o:alpha_abs()
    o:set_scale('0=1 0.1=1.2 0.2=1')
    o:set_scale('2')
    o:set_x('0=0 1=100')
    s:update(0.25)
    ev('first', o:dead(), o:x())
    ev('scale', o:scale_x(), o:scale_y())
    s:update(0.25)
  )");
  // The object's 0.5 is multiplied by the layer's 0.5.
  EXPECT_EQ(Eval("alpha_abs"), "0.25");
  // The second set_scale replaces the running curve with a constant 2. x at 0.25 s of a 0 to 100
  // ramp over 1 s is 25. kill_timer 0.5 runs out in the second update.
  EXPECT_EQ(Events(), "first:false:25 scale:2:2 killed:false");
  EXPECT_EQ(Eval("o[0]"), "0");
}

TEST_F(SceneTreeTest, ScheduledCallsFireStrictlyAfterTheirTimeAndLoopUntilTrue) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    o = obj(l, 'o')
    n = 0
    function o:once() ev('once') end
    function o:tick() n = n + 1 ev('tick' .. n) return n == 3 end
    o:schedule_call('once', 1)
    o:schedule_call('tick', 1, true)
    for i = 1, 8 do ev('u' .. i) s:update(0.5) end
  )");
  // At exactly 1.0 s (after u2) neither call fires; at 1.5 s (u3) both do. tick then fires every
  // second update, at u5 and u7, and stops after returning true. That leaves no calls scheduled.
  EXPECT_EQ(Events(), "u1 u2 u3 once tick1 u4 u5 tick2 u6 u7 tick3 u8");
  EXPECT_EQ(Eval("#o:list_scheduled_calls()"), "0");
}

TEST_F(SceneTreeTest, ScheduledCallsListRescheduleAndCancelDuringTheirOwnRun) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    function l:a() ev('a') self:cancel_scheduled_call('b') self:schedule_call('c', 0) end
    function l:b() ev('b') end
    function l:c() ev('c') end
    l:schedule_call('a', 0.1)
    l:schedule_call('b', 0.1)
    l:reschedule_call('b', 0)
    l:reschedule_call('a', -1)
    listed = l:list_scheduled_calls()
    s:update(0.2)
    s:update(0.2)
  )");
  // Both calls are listed, a first, neither looping.
  EXPECT_EQ(Eval("#listed .. listed[1].function_name .. tostring(listed[1].loop)"), "2afalse");
  // total_time is stored as a float, so 0.1 reads back widened.
  EXPECT_EQ(Eval("listed[2].total_time"), "0.10000000149012");
  // a cancels b before b's turn, so b never fires. c, scheduled from inside a, fires by the
  // following update.
  EXPECT_EQ(Events(), "a c");
}

TEST_F(SceneTreeTest, ALoopingCallWithoutPeriodFiresOncePerUpdate) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    function l:spin() ev('spin') end
    l:schedule_call('spin', 0, true)
    s:update(5)
    s:update(0.01)
  )");
  // Even a 5 s update fires the loop without a period only once.
  EXPECT_EQ(Events(), "spin spin");
  // The warning is logged once across the two updates.
  EXPECT_EQ(LogCount("fires once per update"), 1);
}

TEST_F(SceneTreeTest, NamedCallbacksCallTheLayerWithTheObject) {
  Run(R"(
    s = new_scene('l')
    l = s:layer('l')
    function l:object_died(o) ev('named', self:id(), o:id()) end
    o = obj(l, 'o', {on_kill = 'object_died'})
    o:kill()
  )");
  // on_kill given as a string names a method of the layer. It is called as layer:object_died(o).
  EXPECT_EQ(Events(), "named:l:o");
}

TEST_F(SceneTreeTest, AScriptErrorInOnDestroyIsFatal) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    function o:on_destroy() error('broken') end
    o:finalize_setup()
    o:kill()
  )");
  // The error in on_destroy escapes s:update as an exception instead of being only logged.
  EXPECT_THROW(Run("s:update(0.1)"), ErrorException);
  EXPECT_EQ(LogCount("broken"), 1);
}

TEST_F(SceneTreeTest, NodesFreedByTheCollectorRunNoCallbacks) {
  Run(R"(
    s = new_scene('l')
    o = obj(s:layer('l'), 'o')
    function o:on_destroy() ev('destroy') end
    o:finalize_setup()
    s = nil
    collectgarbage()
    collectgarbage()
  )");
  // The collector runs the scene and layer destructors, both logged, yet o's on_destroy never
  // runs. o's table survives with slot 0 set to 0.
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(LogCount("Scene destructor"), 1);
  EXPECT_EQ(LogCount("Layer destructor (l)"), 1);
  EXPECT_EQ(Eval("o[0]"), "0");
}

TEST_F(SceneTreeTest, AttachingTwiceIsRefused) {
  Run("s = new_scene('l') l = s:layer('l') o = obj(l, 'o')");
  EXPECT_THROW(Run("l:attach_object(o)"), ErrorException);
}

// A scheduled call that drops the last reference to its scene and collects garbage runs
// inside the scene's own update: the scene must outlive that update.
TEST_F(SceneTreeTest, SceneDroppedByAScheduledCallOutlivesItsUpdate) {
  Run(R"(
    local s = Scene() local l2 = Layer() s:attach_layer(l2) l2:setup{id = "x"}
    function l2:f() s[0] = nil s = nil collectgarbage() collectgarbage() ev('fired') end
    l2:schedule_call("f", 0)
    local s2 = s s2:update(1)
    ev('returned')
  )");
  // The scene dropped inside f is still alive when f returns, so the update finishes and
  // 'returned' follows.
  EXPECT_EQ(Events(), "fired returned");
  // This collection frees the scene once nothing holds it.
  Run("collectgarbage() collectgarbage()");
}

}  // namespace
}  // namespace quib::test
