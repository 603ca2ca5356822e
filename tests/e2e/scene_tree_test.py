"""Scene trees driven by a game's scripts: update order, deferred deletion, kills during the
walk, scheduled calls, and the fatal reports of bad use."""
import unittest

from quibgame import GameTestCase

# A scene with two layers; every callback logs "ev <what>".
TREE_GAME = r"""
function boot() end
function render() scene:render() end
local function ev(...) log("ev " .. table.concat({...}, " ")) end
function make(layer, id)
  local o = GameObject()
  layer:attach_object(o)
  o:setup{id = id}
  function o:on_update(dt) ev("update", self:id()) if self.act then self:act() end end
  function o:on_kill() ev("kill", self:id()) end
  function o:on_destroy() ev("destroy", self:id(), tostring(layer:object(self:id()) ~= nil)) end
  o:finalize_setup()
  return o
end
function init()
  scene = Scene()
  for _, id in ipairs{"ground", "sky"} do
    local l = Layer()
    scene:attach_layer(l)
    l:setup{id = id}
    function l:on_update() ev("layer", self:id()) end
    l:finalize_setup()
  end
  ground = scene:layer("ground")
  a = make(ground, "a")
  b = make(ground, "b")
  c = make(ground, "c")
  d = make(scene:layer("sky"), "d")
  -- In the first update a kills its sibling b, still ahead in the walk, then itself.
  function a:act() if not done then done = true b:kill() self:kill() end end
end
local pass = 0
function update(dt)
  pass = pass + 1
  log("pass " .. pass)
  scene:update(0.02)
end
function destroy() log("objects left " .. #ground:objects()) end
"""


def events(log):
    return [line for line in log.splitlines() if line.startswith(("ev ", "pass ", "objects "))]


class SceneTreeGameTest(GameTestCase):
    def test_update_order_kill_during_the_walk_and_deferred_deletion(self):
        self.make_game(init_lua=TREE_GAME)
        run = self.run_headless(2, 0.02)
        self.assertRanCleanly(run)
        self.assertEqual(events(run.log()), [
            "pass 1",
            "ev layer sky", "ev update d",
            "ev layer ground", "ev update a", "ev kill b", "ev kill a", "ev update c",
            # deleted after the pass, already unlinked from the layer
            "ev destroy a false", "ev destroy b false",
            "pass 2",
            "ev layer sky", "ev update d", "ev layer ground", "ev update c",
            "objects left 1",
        ])
        # Nothing of the tree is called back after destroy.
        self.assertNotIn("ev destroy c", run.log())

    def test_scheduled_calls_fire_strictly_after_their_time_at_most_once_per_update(self):
        self.make_game(init_lua=r"""
function boot() end
function render() end
function init()
  scene = Scene()
  layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "l"}
  o = GameObject()
  layer:attach_object(o)
  o:setup{id = "o"}
  count = 0
  function o:once() log("once") end
  function o:tick() count = count + 1 log("tick " .. count) return count == 2 end
  o:schedule_call("once", 1)
  o:schedule_call("tick", 1, true)
  o:schedule_call("burst", 0.1, true)
  function o:burst() log("burst") return true end
end
local pass = 0
function update(dt)
  pass = pass + 1
  log("pass " .. pass)
  scene:update(pass == 4 and 10 or 0.5)
end
function destroy() log("left " .. #o:list_scheduled_calls()) end
""")
        run = self.run_headless(6, 0.02)
        self.assertRanCleanly(run)
        lines = [line for line in run.log().splitlines()
                 if line.split(" ")[0] in ("pass", "once", "tick", "burst", "left")]
        self.assertEqual(lines, [
            "pass 1", "burst",        # 0.5 > 0.1; returning true ends the loop
            "pass 2",                 # 1.0 is not greater than 1
            "pass 3", "once", "tick 1",
            "pass 4", "tick 2",       # a 10 s step still fires once; true ends it
            "pass 5", "pass 6", "left 0",
        ])

    def test_interpolation_follows_the_first_segment_before_its_first_key(self):
        self.make_game(init_lua=r"""
function boot() end
function render() end
function init()
  scene = Scene()
  layer = Layer()
  scene:attach_layer(layer)
  o = GameObject()
  layer:attach_object(o)
  o:set_x("ping 1=10 2=20")
  o:set_y("1=10 2=20")
end
function update()
  scene:update(0.5)
  log(string.format("at x=%g y=%g %s", o:x(), o:y(), tostring(o:is_x_interpolating())))
end
""")
        run = self.run_headless(6, 0.02)
        self.assertRanCleanly(run)
        self.assertEqual([line for line in run.log().splitlines() if line.startswith("at ")], [
            # Playing on from before its first key, a ping curve runs the first segment's
            # line; a plain curve holds its first value there.
            "at x=5 y=10 true", "at x=10 y=10 true", "at x=15 y=15 true",
            "at x=20 y=20 true", "at x=15 y=20 true", "at x=10 y=20 false",
        ])

    def test_a_method_of_a_deleted_object_is_the_deleted_object_report(self):
        self.make_game(init_lua=r"""
function boot() end
function render() end
function init()
  scene = Scene()
  layer = Layer()
  scene:attach_layer(layer)
  o = GameObject()
  layer:attach_object(o)
  o:kill()
  scene:update(0.1)
  o:x()
end
function update() end
""")
        run = self.run_headless(2, 0.02)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Trying to call method 'x' from a deleted C++ object of GameClass type",
                      run.log())

    def test_reentrant_update_is_refused_with_a_warning(self):
        self.make_game(init_lua=r"""
function boot() end
function render() end
function init()
  scene = Scene()
  layer = Layer()
  scene:attach_layer(layer)
  function layer:on_update(dt) log("layer update") scene:update(dt) end
  layer:finalize_setup()
end
function update() scene:update(0.1) end
""")
        run = self.run_headless(1, 0.02)
        self.assertRanCleanly(run)
        self.assertEqual(run.log().count("layer update"), 1)
        self.assertIn("Scene update called while the scene is updating: ignored", run.log())


if __name__ == "__main__":
    unittest.main()
