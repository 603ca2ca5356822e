"""Games drawn through each back end and read back from their screenshots: the F12 key of an
input file saves the frame, and an independent BMP reader checks what the scene drew."""
import unittest

from quibgame import BASIC_CONFIG, GameTestCase, png_bytes

RED, GREEN, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 0)

# A 32 x 16 block, red on the left half and green on the right, centred on (100, 50) in a
# 320 x 200 game; "recreate" is logged.
BLOCK_GAME = r"""
function boot() end
function recreate() log("recreate") end
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local block = GameObject()
  layer:attach_object(block)
  block:setup{id = "block", x = 100, y = 50}
  block:finalize_setup()
  local bitmap = BitmapComponent()
  block:attach_component(bitmap)
  bitmap:setup{bitmap = "gfx/block.png"}
end
function update(dt) scene:update(dt) end
function render() scene:render() end
"""


class RenderGameTest(GameTestCase):
    def play(self, opengl, frames=6, env=None):
        self.make_game(config=BASIC_CONFIG + "width = 320\nheight = 200\n"
                       f"opengl = {'true' if opengl else 'false'}\n", init_lua=BLOCK_GAME)
        self.write("data/gfx/block.png",
                   png_bytes(32, 16, lambda x, y: (255, 0, 0, 255) if x < 16 else (0, 255, 0, 255)))
        self.env.update(env or {})
        if opengl:
            self.skip_gl_leak_checks()
        return self.run_to_screenshot(frames, 0.02)

    def assertBlockDrawn(self, screenshot):
        width, height, rows = screenshot
        self.assertEqual((width, height), (320, 200))
        expected = [[RED if 84 <= x < 100 and 42 <= y < 58 else
                     GREEN if 100 <= x < 116 and 42 <= y < 58 else BLACK
                     for x in range(width)] for y in range(height)]
        wrong = [(x, y, rows[y][x]) for y in range(height) for x in range(width)
                 if rows[y][x] != expected[y][x]]
        self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")

    def test_each_back_end_draws_the_block_texel_exact(self):
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                run, screenshot = self.play(opengl)
                self.assertIn("Init Renderer - " + ("OpenGL" if opengl else "Direct3D"),
                              run.log())
                self.assertBlockDrawn(screenshot)

    def test_lost_device_is_recreated_and_the_block_drawn_again(self):
        run, screenshot = self.play(False, frames=10, env={"QUIB_INJECT_DEVICE_LOSS": "3"})
        log = run.log()
        self.assertIn("Recreating on activation", log)
        self.assertEqual(log.count("\nrecreate\n"), 1)
        # The texture was released with the device and rebuilt on the new one.
        self.assertBlockDrawn(screenshot)


if __name__ == "__main__":
    unittest.main()
