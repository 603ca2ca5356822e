"""TrueType text and the developer overlays, end to end: layered text from a .fn2 descriptor
over DejaVu Sans on both back ends, text components drawn at the scaled font size on both back
ends, the statistics overlay switched on with F2 in developer
mode, the font preview on Shift+F8 and the font benchmark on Shift+F6."""
from pathlib import Path
import unittest

from quibgame import BASIC_CONFIG, EMPTY_CALLBACKS, GameTestCase

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Both back ends draw the cached text picture as one quad that maps texels 1:1, so their
# screenshots agree closely; blending rounds differently, hence a few levels per channel.
TOLERANCE = 6

LAYERED = r"""
font = "fonts/dejavu.ttf"
layers [
  { color = "#000000" x = 2 y = 2 blur = 2 alpha = 0.8 }
  { color { start = "#ff2000" end = "#ffff00" } }
  { color = "#ffffff" outline = 1 alpha = 0.5 }
]
"""

TEXT_GAME = r"""
function boot() end
function init()
  local w, h = gfx_text_size("layered30", "Quib Text", nil, 0, 0)
  log(string.format("text size %d %d", w, h))
end
function update(dt) end
function render()
  gfx_render_text("layered30", 10, 10, "Quib Text", nil, 0, 0, 1, "ffffff")
  gfx_render_text("dejavu16", 10, 80, "plain white, wrapped in a box", nil, 150, 0, 1, "ffffff")
end
"""


# Text components with true_text on: a two-line centred text on an object at scale 2 (laid
# out and drawn with the font at 32 pixels) and a right-aligned one at scale 1.
COMPONENT_GAME = r"""
function boot() end
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local big = GameObject()
  layer:attach_object(big)
  big:setup{id = "big", x = 160, y = 30, scale_x = 2, scale_y = 2}
  centred = TextComponent()
  big:attach_component(centred)
  centred:setup{font = "dejavu16", align = "center", text = "Quib\nengine"}
  local small = GameObject()
  layer:attach_object(small)
  small:setup{id = "small", x = 300, y = 150}
  right = TextComponent()
  small:attach_component(right)
  right:setup{font = "dejavu16", align = "right", text = "to the right"}
  scene:render()
  big:prepare_components()
  small:prepare_components()
  local w, h = centred:size()
  local w32, h32 = gfx_text_size("dejavu32", "Quib\nengine", "center", 0, 0)
  log(string.format("sizes %g %g %g %g", w, h, w32, h32))
end
function update(dt) scene:update(dt) end
function render() scene:render() end
"""


def bright(pixel):
    return min(pixel) > 150


def ink_box(rows, left, top, right, bottom):
    """The bounding box (left, top, right, bottom) of the bright pixels in the area, or None."""
    ink = [(x, y) for y in range(top, bottom) for x in range(left, right) if bright(rows[y][x])]
    if not ink:
        return None
    return (min(x for x, _ in ink), min(y for _, y in ink),
            max(x for x, _ in ink), max(y for _, y in ink))


class TrueTextGameTest(GameTestCase):
    def screenshot_run(self, config, lua, frames, keys="", opengl=False):
        self.make_game(config=BASIC_CONFIG + "width = 320\nheight = 200\n" +
                       f"opengl = {'true' if opengl else 'false'}\n" + config, init_lua=lua)
        if opengl:
            self.skip_gl_leak_checks()
        return self.run_to_screenshot(frames, 0.02, keys)

    def test_layered_text_matches_on_both_back_ends(self):
        self.write("data/fonts/dejavu.ttf", Path(DEJAVU).read_bytes())
        self.write("data/fonts/layered.fn2", LAYERED)
        shots = {}
        for opengl in (False, True):
            run, (width, height, rows) = self.screenshot_run("true_text = true\n", TEXT_GAME, 4,
                                                             opengl=opengl)
            self.assertIn("TrueText Init", run.log())
            self.assertRegex(run.log(), r"text size \d+ \d+\n")
            shots[opengl] = rows
            # The gradient runs red at the top of the capitals to yellow at their foot, so the
            # channels reached the texture in the right order.
            inked = [(x, y) for y in range(5, 60) for x in range(width)
                     if rows[y][x][0] > 200 and rows[y][x][2] < 80]
            self.assertGreater(len(inked), 200, f"opengl={opengl}")
            top = min(y for _, y in inked)
            bottom = max(y for _, y in inked)
            top_green = max(rows[top][x][1] for x, y in inked if y == top)
            bottom_green = max(rows[bottom][x][1] for x, y in inked if y == bottom)
            self.assertLess(top_green, bottom_green)
            # The plain white text below.
            self.assertGreater(sum(1 for y in range(75, 140) for x in range(width)
                                   if bright(rows[y][x])), 100)
        differing = [(x, y, shots[False][y][x], shots[True][y][x])
                     for y in range(len(shots[False])) for x in range(len(shots[False][0]))
                     if max(abs(a - b) for a, b in zip(shots[False][y][x], shots[True][y][x]))
                     > TOLERANCE]
        self.assertEqual(differing[:10], [], f"{len(differing)} pixels differ")

    def test_text_components_draw_at_the_scaled_font_size_on_both_back_ends(self):
        self.write("data/fonts/dejavu.ttf", Path(DEJAVU).read_bytes())
        shots = {}
        for opengl in (False, True):
            run, (width, height, rows) = self.screenshot_run("true_text = true\n", COMPONENT_GAME,
                                                             4, opengl=opengl)
            sizes = [line for line in run.log().splitlines() if line.startswith("sizes ")]
            self.assertEqual(len(sizes), 1, run.log())
            w, h, w32, h32 = (float(v) for v in sizes[0].split()[1:])
            # Measured with the font at 32 pixels, reported at the object's scale.
            self.assertAlmostEqual(w, w32 / 2, delta=0.01)
            self.assertAlmostEqual(h, h32 / 2, delta=0.01)
            self.assertGreater(w32, 80)
            # Both lines are centred on x = 160; the block's width is that of the 32-pixel
            # text, hanging down from y = 30.
            box = ink_box(rows, 0, 0, width, 140)
            self.assertIsNotNone(box, f"opengl={opengl}")
            self.assertLessEqual(abs((box[0] + box[2]) / 2 - 160), 3, box)
            self.assertGreater(box[2] - box[0], w32 - 12)
            self.assertLessEqual(box[2] - box[0], w32 + 1)
            self.assertGreaterEqual(box[1], 30)
            self.assertLessEqual(box[3], 30 + h32 + 1)
            split = 30 + int(h32 / 2)
            for line in (ink_box(rows, 0, 30, width, split), ink_box(rows, 0, split, width, 140)):
                self.assertIsNotNone(line)
                self.assertLessEqual(abs((line[0] + line[2]) / 2 - 160), 3, line)
            # The right-aligned text ends at x = 300.
            right_box = ink_box(rows, 0, 145, width, height)
            self.assertIsNotNone(right_box)
            self.assertLessEqual(abs(right_box[2] - 300), 3, right_box)
            shots[opengl] = rows
        differing = [(x, y) for y in range(len(shots[False])) for x in range(len(shots[False][0]))
                     if max(abs(a - b) for a, b in zip(shots[False][y][x], shots[True][y][x]))
                     > TOLERANCE]
        self.assertEqual(differing[:10], [], f"{len(differing)} pixels differ")

    def test_statistics_overlay_shows_its_three_lines(self):
        config = "dev_mode = true\n"
        keys = "2 key_down f2\n3 key_up f2\n"
        _, (width, _, rows) = self.screenshot_run(config, EMPTY_CALLBACKS, 6, keys)

        def inked_columns(top, bottom):
            return [x for x in range(width)
                    if any(rows[y][x][0] > 150 and rows[y][x][2] > 120
                           for y in range(top, bottom))]

        fps = inked_columns(5, 20)
        allocated = inked_columns(20, 35)
        drawn = inked_columns(35, 50)
        self.assertTrue(fps and min(fps) >= 5 and max(fps) < 40, fps)
        # "Allocated: %d, %.2f MB" and "Drawn: %d, %.1f MB, calls: %d" run well past the
        # frame rate figure.
        self.assertGreater(max(allocated), 100)
        self.assertGreater(max(drawn), 100)
        self.assertEqual(inked_columns(55, 200), [])

    def test_overlay_stays_hidden_without_f2_or_outside_developer_mode(self):
        for config, keys in (("dev_mode = true\n", ""), ("", "2 key_down f2\n3 key_up f2\n")):
            with self.subTest(config=config, keys=keys):
                _, (_, _, rows) = self.screenshot_run(config, EMPTY_CALLBACKS, 5, keys)
                self.assertFalse(any(max(p) > 0 for row in rows for p in row))

    def test_font_preview_cycles_on_shift_f8(self):
        self.write("data/fonts/dejavu.ttf", Path(DEJAVU).read_bytes())
        game = EMPTY_CALLBACKS.replace(
            "function render() end",
            'function render() gfx_render_text("dejavu16", 250, 170, "x", nil, 0, 0, 1, "ffffff") end')
        config = "dev_mode = true\ntrue_text = true\n"
        shift_f8 = "{0} key_down shift\n{0} key_down f8\n{1} key_up f8\n{1} key_up shift\n"

        def inked_rows(rows, top, bottom):
            return [y for y in range(top, bottom) if any(max(p) > 100 for p in rows[y][:200])]

        # One press: the font's name in the debug font at y = 60; two: a sample line below.
        for presses, sample in ((1, False), (2, True)):
            with self.subTest(presses=presses):
                keys = "".join(shift_f8.format(2 + 2 * i, 3 + 2 * i) for i in range(presses))
                _, (_, _, rows) = self.screenshot_run(config, game, 8, keys)
                self.assertTrue(inked_rows(rows, 60, 76))
                self.assertEqual(bool(inked_rows(rows, 77, 100)), sample)
                self.assertEqual(inked_rows(rows, 0, 59), [])

    def test_font_benchmark_on_shift_f6(self):
        self.write("data/fonts/common.ttf", Path(DEJAVU).read_bytes())
        self.make_game(config=BASIC_CONFIG + "dev_mode = true\ntrue_text = true\n")
        self.write("input.txt", "2 key_down shift\n3 key_down f6\n4 key_up f6\n4 key_up shift\n")
        run = self.run_headless(5, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        self.assertRegex(run.log(), r"Font benchmark: preparing 1000 entries \(\d{5,6} characters\)"
                                    r" took \d+\.\d\d seconds \(\d+\.\d\d entry/s, \d+\.\d\d chars/s\)")


if __name__ == "__main__":
    unittest.main()
