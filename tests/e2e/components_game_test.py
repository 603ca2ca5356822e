"""Components in whole games: text laid out inside a fluid box fitted around it (checked on the
screenshot), and an object shaped by a collision mask that takes clicks only on the mask's set
pixels (driven by an input file)."""
import unittest
from pathlib import Path

from quibgame import BASIC_CONFIG, GameTestCase, png_bytes

FONTS = Path(__file__).resolve().parent / "fonts"

BLUE, GREEN, GREY = (0, 0, 255, 255), (0, 160, 0, 255), (60, 60, 60, 255)

# A 64 x 64 frame: 16-pixel blue corners, green edges, a grey middle; the area's hotspot is
# its top-left corner.
FRAME_ATLAS = """lt 0 0 16 16 0 0
mt 16 0 32 16 0 0
rt 48 0 16 16 0 0
lm 0 16 16 32 0 0
mm 16 16 32 32 0 0
rm 48 16 16 32 0 0
lb 0 48 16 16 0 0
mb 16 48 32 16 0 0
rb 48 48 16 16 0 0
area 0 0 64 64 0 0
"""


def frame_pixel(x, y):
    corner_x, corner_y = x < 16 or x >= 48, y < 16 or y >= 48
    if corner_x and corner_y:
        return BLUE
    return GREEN if corner_x or corner_y else GREY


# The box is attached first (drawn below the text) and fitted around the text, which sits 20
# pixels in from the object's origin; the box keeps its pivot at the origin.
BOX_GAME = r"""
function boot() end
function init()
  gfx_load_font("fonts/*.txt")
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local o = GameObject()
  layer:attach_object(o)
  o:setup{id = "label", x = 20, y = 30}
  box = FluidBoxComponent()
  o:attach_component(box)
  box:setup{bitmap = "gfx/frame.png", fit_to_component = "text", padding = 20}
  text = TextComponent()
  o:attach_component(text)
  text:setup{font = "dejavusans22", x = 20, y = 20}
  text:set_text("Fitted box")
  o:prepare_components()
  local w, h = text:size()
  local bw, bh = box:size()
  log(string.format("sizes %g %g %g %g", w, h, bw, bh))
end
function update(dt) scene:update(dt) end
function render() scene:render() end
"""

# A 40 x 40 mask whose left half is set (red) and right half clear, centred on (200, 100).
MASK_GAME = r"""
function boot() end
function render() scene:render() end
pass = 0
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local o = GameObject()
  layer:attach_object(o)
  o:setup{id = "button", x = 200, y = 100}
  function o:on_left_click() log("click " .. pass) end
  o:finalize_setup()
  local shape = MaskShapeComponent()
  o:attach_component(shape)
  shape:setup{mask = "gfx/button", cx = -1, cy = -1}
end
function update(dt)
  pass = pass + 1
  scene:update(dt)
end
"""


class ComponentsGameTest(GameTestCase):
    def test_text_inside_a_fitted_fluid_box(self):
        self.make_game(config=BASIC_CONFIG + "width = 320\nheight = 200\nopengl = false\n",
                       init_lua=BOX_GAME)
        for path in FONTS.iterdir():
            if path.suffix in (".txt", ".fnt", ".png") and path.name != "expected_text.png":
                self.write("data/fonts/" + path.name, path.read_bytes())
        self.write("data/gfx/frame.png", png_bytes(64, 64, frame_pixel))
        self.write("data/gfx/frame.txt", FRAME_ATLAS)
        run, (width, height, rows) = self.run_to_screenshot(4, 0.02)
        sizes = [line for line in run.log().splitlines() if line.startswith("sizes ")]
        self.assertEqual(len(sizes), 1, run.log())
        tw, th, bw, bh = (float(v) for v in sizes[0].split()[1:])
        self.assertGreater(tw, 64)
        self.assertGreater(th, 10)
        # The box grew to the text plus the padding on each side (never below its area).
        self.assertEqual((bw, bh), (tw + 40, max(64.0, th + 40)))

        self.assertEqual((width, height), (320, 200))
        left, top, right, bottom = 20, 30, 20 + int(bw), 30 + int(bh)

        def near(pixel, colour):
            return max(abs(a - b) for a, b in zip(pixel, colour[:3])) <= 8

        self.assertTrue(near(rows[top + 4][left + 4], BLUE), rows[top + 4][left + 4])
        self.assertTrue(near(rows[bottom - 5][right - 5], BLUE), rows[bottom - 5][right - 5])
        self.assertTrue(near(rows[top + 4][(left + right) // 2], GREEN))
        self.assertTrue(near(rows[(top + bottom) // 2][right - 5], GREEN))
        self.assertEqual(rows[top + 4][right + 3], (0, 0, 0))
        self.assertEqual(rows[bottom + 3][left + 4], (0, 0, 0))
        # The white ink of the text lies on the grey middle, inside the text's own box.
        ink = [(x, y) for y in range(height) for x in range(width)
               if min(rows[y][x]) > 200]
        self.assertGreater(len(ink), 100)
        text_left, text_top = left + 20, top + 20
        outside = [(x, y) for x, y in ink
                   if not (text_left - 1 <= x <= text_left + tw + 1 and
                           text_top - 1 <= y <= text_top + th + 1)]
        self.assertEqual(outside[:10], [])
        grey_pixel = rows[(top + bottom) // 2][left + 17]
        self.assertTrue(near(grey_pixel, GREY) or min(grey_pixel) > 200, grey_pixel)

    def test_a_mask_shaped_object_takes_clicks_on_its_set_pixels_only(self):
        self.make_game(init_lua=MASK_GAME)
        self.write("data/gfx/button.png",
                   png_bytes(40, 40, lambda x, y: (255, 0, 0, 255) if x < 20 else (0, 0, 0, 0)))
        # A click on the set half, on the clear half, just left of the mask, on the last set
        # pixel (bottom right of the set half) and on the first clear column.
        probes = ((185, 100), (210, 100), (179, 100), (199, 119), (200, 100))
        clicks = ""
        for index, (x, y) in enumerate(probes):
            down = 2 + 2 * index
            clicks += f"{down} move {x} {y}\n{down} down left\n{down + 1} up left\n"
        self.write("input.txt", clicks)
        run = self.run_headless(12, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        got = [line for line in run.log().splitlines() if line.startswith("click ")]
        self.assertEqual(got, ["click 2", "click 8"])
        # The shape gave its mask back when the scene went at exit.
        self.assertNotIn("Collision mask is not released", run.log())


if __name__ == "__main__":
    unittest.main()
