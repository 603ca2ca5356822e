"""Games drawn through each back end and read back from their screenshots: the F12 key of an
input file saves the frame, and an independent BMP reader checks what the scene drew."""
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

from quibgame import BASIC_CONFIG, GameTestCase, png_bytes

READ_BMP = Path(__file__).resolve().parents[1] / "render" / "opengl" / "read_bmp.py"
RED, GREEN, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 0)


def read_bmp(path):
    """(width, height, rows of (r, g, b)) of a screenshot, top row first, through the
    standalone BMP reader of the renderer tests."""
    lines = subprocess.run([sys.executable, str(READ_BMP), str(path)], capture_output=True,
                           text=True, check=True).stdout.splitlines()
    width, height = (int(field) for field in lines[0].split()[:2])
    rows = [[tuple(bytes.fromhex(line)[x * 3:x * 3 + 3]) for x in range(width)]
            for line in lines[1:]]
    return width, height, rows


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
        self.write("input.txt", f"{frames - 1} key_down f12\n{frames} key_up f12\n")
        self.env.update(env or {})
        if opengl:
            # Mesa's driver keeps allocations from context creation that LeakSanitizer reports
            # with no module name once the driver is unloaded: leak checks stay with the
            # software back end, which runs in the same tests.
            self.add_sanitizer_option("ASAN_OPTIONS", "detect_leaks=0")
        shutil.rmtree(self.game / "user/screenshots", ignore_errors=True)
        run = self.run_headless(frames, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        return run, read_bmp(self.game / "user/screenshots/screen000.bmp")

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
