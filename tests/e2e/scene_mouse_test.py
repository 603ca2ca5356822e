"""Mouse routing through a scene, driven by replayed input files."""
import unittest

from quibgame import BASIC_CONFIG, GameTestCase

# Two overlapping buttons (100 x 100 at 100, 100) in layer "low" - "under", then "over" on
# top - and "locked" at 400, 100 in layer "high". Every mouse callback logs
# "ev <pass> <object> <callback>". Named callbacks of the layer log the same way.
MOUSE_GAME = r"""
function boot() end
function render() scene:render() end
pass = 0
local names = {"on_mouse_over", "on_mouse_in", "on_mouse_out", "on_left_click",
               "on_right_click", "on_left_down", "on_right_down"}
function button(layer, id, x, settings)
  local o = GameObject()
  layer:attach_object(o)
  o:setup{id = id, x = x, y = 100, on_left_click = "layer_click"}
  for _, name in ipairs(names) do
    o[name] = function(self) log("ev " .. pass .. " " .. self:id() .. " " .. name:sub(4)) end
  end
  o:finalize_setup()
  local shape = BoxShapeComponent()
  o:attach_component(shape)
  shape:setup(settings or {w = 100, h = 100})
  return o
end
function init()
  scene = Scene()
  for _, id in ipairs{"low", "high"} do
    local l = Layer()
    scene:attach_layer(l)
    l:setup{id = id}
    function l:layer_click(o) log("ev " .. pass .. " " .. o:id() .. " layer_click") end
  end
  under = button(scene:layer("low"), "under", 100)
  over = button(scene:layer("low"), "over", 100)
  locked = button(scene:layer("high"), "locked", 400)
  SETUP
end
function update(dt)
  pass = pass + 1
  PER_PASS
  scene:update(dt)
  local o = scene:object_under_cursor()
  if o then log("ev " .. pass .. " cursor " .. o:id()) end
end
"""


def events(log):
    return [line[3:] for line in log.splitlines() if line.startswith("ev ")]


class SceneMouseTest(GameTestCase):
    def play(self, events_text, frames, setup="", per_pass=""):
        script = MOUSE_GAME.replace("SETUP", setup).replace("PER_PASS", per_pass)
        self.make_game(init_lua=script)
        self.write("input.txt", events_text)
        run = self.run_headless(frames, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        return events(run.log())

    def test_in_down_click_over_order_on_the_upper_object_only(self):
        got = self.play("2 move 150 150\n3 down left\n4 up left\n5 move 10 10\n", frames=5)
        self.assertEqual(got, [
            "2 over mouse_in", "2 over mouse_over", "2 cursor over",
            "3 over left_down", "3 over left_click", "3 over layer_click",
            "3 over mouse_over", "3 cursor over",
            "4 over mouse_over", "4 cursor over",
            "5 over mouse_out",
        ])

    def test_pass_through_lets_the_lower_object_have_the_mouse_too(self):
        got = self.play("2 move 150 150\n3 down left\n", frames=3,
                        setup="over:component('box_shape'):set_pass_through(true)")
        self.assertEqual(got, [
            "2 over mouse_in", "2 over mouse_over", "2 under mouse_in", "2 under mouse_over",
            "2 cursor under",
            "3 over left_down", "3 over left_click", "3 over layer_click", "3 over mouse_over",
            "3 under left_down", "3 under left_click", "3 under layer_click",
            "3 under mouse_over", "3 cursor under",
        ])

    def test_disabled_objects_and_locked_layers_get_nothing(self):
        got = self.play("2 move 150 150\n3 move 450 150\n4 down left\n", frames=4,
                        setup="over:set_enabled(false) scene:layer('high'):lock_input(true)")
        self.assertEqual(got, [
            "2 under mouse_in", "2 under mouse_over", "2 cursor under",
            "3 under mouse_out",
        ])

    def test_ignore_next_click_until_a_release(self):
        got = self.play("2 move 150 150\n3 down left\n4 up left\n5 down left\n", frames=5,
                        per_pass="if pass == 3 then scene:ignore_next_click_message() end")
        clicks = [line for line in got if "click" in line or "down" in line]
        self.assertEqual(clicks, [
            "3 over left_down",
            "5 over left_down", "5 over left_click", "5 over layer_click",
        ])


if __name__ == "__main__":
    unittest.main()
