"""Games that play videos through VideoPlayerComponent, checked from their log and from
screenshots on both back ends. The clips come from tests/video/data (see its script)."""
import shutil
import unittest
from pathlib import Path

from quibgame import BASIC_CONFIG, GameTestCase

CLIPS = Path(__file__).resolve().parents[1] / "video" / "data"
BLACK = (0, 0, 0)


def bt601(y, u, v):
    """The engine's integer conversion: 13-bit tables, coefficient x 8192 truncated."""
    def clamp(total):
        return 0 if total < 0 else 255 if total >= 1 << 21 else total >> 13
    luma = int(9535.988 * (y - 16))
    return (clamp(luma + int(13074.932 * (v - 128))),
            clamp(luma - int(3203.572 * (u - 128)) - int(6660.596 * (v - 128))),
            clamp(luma + int(16531.956 * (u - 128))))


# pattern.ogv (64 x 64, 25 fps) at (100, 50) and alpha.ogv (its 32 x 32 colour half) at
# (200, 50), in a 320 x 200 game.
PLAYER_GAME = r"""
function boot() end
local function add_video(layer, id, x, y, settings)
  local object = GameObject()
  layer:attach_object(object)
  object:setup{id = id, x = x, y = y}
  object:finalize_setup()
  local video = VideoPlayerComponent()
  object:attach_component(video)
  video:setup(settings)
  return video
end
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  pattern = add_video(layer, "pattern", 100, 50, {video = "video/pattern"})
  overlay = add_video(layer, "overlay", 200, 50, {video = "video/alpha", alphaChannel = true})
  log("sizes " .. pattern:width() .. "x" .. pattern:height() .. " " ..
      overlay:width() .. "x" .. overlay:height())
end
function update(dt) scene:update(dt) end
function render() scene:render() end
"""

# solid.ogv lasts 0.4 s; a looping copy keeps playing; after 1 s the first changes video and
# the step of the next update is logged.
STATE_GAME = r"""
function boot() end
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local object = GameObject()
  layer:attach_object(object)
  object:setup{id = "holder"}
  object:finalize_setup()
  once = VideoPlayerComponent()
  object:attach_component(once)
  once:setup{video = "video/solid"}
  looping = VideoPlayerComponent()
  object:attach_component(looping)
  looping:setup{id = "looping", video = "video/solid", loop = true}
  elapsed = 0
end
local last
function update(dt)
  if changed and not step_logged then
    step_logged = true
    log(string.format("step after change %.4f", dt))
  end
  scene:update(dt)
  elapsed = elapsed + dt
  local state = tostring(once:is_playing()) .. " " .. tostring(looping:is_playing())
  if state ~= last then log(string.format("state %s at %.2f", state, elapsed)) last = state end
  if elapsed > 1.0 and not changed then
    changed = true
    once:change_video("video/pattern")
    log("changed " .. once:width() .. "x" .. once:height() .. " " .. tostring(once:is_playing()))
  end
end
function render() scene:render() end
"""


class VideoGameTest(GameTestCase):
    def copy_clip(self, name, as_name=None):
        target = self.game / "data" / "video" / (as_name or name)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(CLIPS / name, target)

    def play_pattern(self, opengl):
        self.make_game(config=BASIC_CONFIG + "width = 320\nheight = 200\n"
                       f"opengl = {'true' if opengl else 'false'}\n", init_lua=PLAYER_GAME)
        self.copy_clip("pattern.ogv")
        self.copy_clip("alpha.ogv")
        if opengl:
            self.skip_gl_leak_checks()
        # 8 ms a pass; the screenshot is taken around pass 68 (0.528 s to 0.552 s), well
        # inside frame 13 (0.52 s to 0.56 s).
        return self.run_to_screenshot(69, 0.008)

    def test_each_back_end_shows_the_frame_due(self):
        red, green = bt601(81, 90, 240), bt601(145, 54, 34)
        grey = bt601(16 + 4 * 13, 128, 128)  # the bottom half tells the frame: frame 13
        blue = bt601(41, 240, 110)
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                run, (width, height, rows) = self.play_pattern(opengl)
                log = run.log()
                self.assertIn("sizes 64x64 32x32", log)
                self.assertIn("width: 64, height: 64, fps: 25", log)
                self.assertIn("duration: 2.000 seconds", log)
                self.assertEqual((width, height), (320, 200))
                regions = [  # (x0, x1, y0, y1, colour)
                    (100, 132, 50, 82, red), (132, 164, 50, 82, green),
                    (100, 164, 82, 114, grey),
                    # Alpha video: opaque colour on the left, transparent on the right.
                    (200, 216, 50, 82, blue), (216, 232, 50, 82, BLACK),
                    # Nothing outside the pictures.
                    (0, 100, 0, 200, BLACK), (164, 200, 0, 200, BLACK),
                    (232, 320, 0, 200, BLACK), (100, 164, 114, 200, BLACK),
                    (100, 164, 0, 50, BLACK), (200, 232, 82, 200, BLACK),
                ]
                for x0, x1, y0, y1, colour in regions:
                    wrong = [(x, y, rows[y][x]) for y in range(y0, y1) for x in range(x0, x1)
                             if rows[y][x] != colour]
                    self.assertEqual(wrong[:5], [], f"{len(wrong)} pixels are not {colour}")

    def test_end_of_video_loop_and_change_video(self):
        self.make_game(init_lua=STATE_GAME)
        self.copy_clip("solid.ogv")
        self.copy_clip("pattern.ogv")
        run = self.run_headless(70, 0.02)
        self.assertRanCleanly(run)
        states = [line for line in run.log().splitlines()
                  if line.startswith(("state ", "changed "))]
        self.assertEqual(len(states), 4, states)
        self.assertEqual(states[0], "state true true at 0.00")
        # The single pass ends once its last frame (0.36 s to 0.4 s) has been shown.
        self.assertTrue(states[1].startswith("state false true at 0.3"), states)
        self.assertEqual(states[2], "changed 64x64 true")
        self.assertTrue(states[3].startswith("state true true at 1."), states)
        # Opening restarted the frame timer: the next step is the pass's 0.02 s, not the
        # time the opening took.
        self.assertIn("step after change 0.0200", run.log())
        # The replaced picture's texture was given back.
        self.assertNotIn("Texture is not released", run.log())

    def test_broken_video_is_a_fatal_error(self):
        self.make_game(init_lua=PLAYER_GAME.replace('"video/alpha", alphaChannel = true',
                                                    '"video/broken"'))
        self.copy_clip("pattern.ogv")
        self.copy_clip("bad_setup.ogv", "broken.ogv")
        run = self.run_headless(3, 0.02)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("ERROR AT theora_video_clip.cpp, LINE", run.stderr)
        self.assertIn("Error parsing Theora stream headers. (video/broken.ogv)", run.stderr)

    def test_component_without_video_is_a_fatal_error(self):
        self.make_game(init_lua=PLAYER_GAME.replace('{video = "video/alpha", alphaChannel = true}',
                                                    '{alphaChannel = true}'))
        self.copy_clip("pattern.ogv")
        run = self.run_headless(3, 0.02)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("VideoPlayerComponent is missing video definition", run.stderr)

    def test_missing_video_file_is_reported_by_storage(self):
        self.make_game(init_lua=PLAYER_GAME)
        self.copy_clip("pattern.ogv")
        run = self.run_headless(3, 0.02)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Storage: OpenFileDirectly - file not found: video/alpha.ogv", run.stderr)


if __name__ == "__main__":
    unittest.main()
