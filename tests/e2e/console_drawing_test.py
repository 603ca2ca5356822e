"""The developer console on screen, read back from F12 screenshots: the open console over a
white game, and the fading notification of a script's print while it is closed."""
import unittest

from quibgame import BASIC_CONFIG, GameTestCase, png_bytes

WIDTH, HEIGHT = 320, 200
LINE = 15
DEV_CONFIG = BASIC_CONFIG + f"dev_mode = true\nwidth = {WIDTH}\nheight = {HEIGHT}\n"

# The whole game area covered by a white picture.
WHITE_GAME = r"""
function boot() end
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local back = GameObject()
  layer:attach_object(back)
  back:setup{id = "back", x = 160, y = 100}
  back:finalize_setup()
  local bitmap = BitmapComponent()
  back:attach_component(bitmap)
  bitmap:setup{bitmap = "gfx/white.png"}
end
function update(dt) scene:update(dt) end
function render() scene:render() end
"""

# A black game that prints one line in its first update and nothing else.
PRINT_ONCE_GAME = r"""
function boot() end
function init() end
function render() end
printed = false
function update(dt)
  if not printed then printed = true print("note") end
end
"""

PROMPT_GREEN = (153, 255, 153)
COMMAND_BLUE = (187, 221, 255)
PRINT_WHITE = (255, 255, 255)
# White under the console's black rectangle at 65 % opacity.
DIMMED_WHITE = round(255 * 0.35)


def band(rows, top, bottom=None):
    """The pixels of rows top .. bottom - 1 (one text line by default)."""
    bottom = top + LINE if bottom is None else bottom
    return [pixel for row in rows[top:bottom] for pixel in row]


def is_dimmed_white(pixel):
    return all(abs(channel - DIMMED_WHITE) <= 2 for channel in pixel)


class ConsoleDrawingTest(GameTestCase):
    def test_open_console_dims_the_game_and_shows_the_line_it_ran(self):
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                self.check_open_console(opengl)

    def check_open_console(self, opengl):
        self.make_game(config=DEV_CONFIG + f"opengl = {'true' if opengl else 'false'}\n",
                       init_lua=WHITE_GAME)
        self.write("data/gfx/white.png", png_bytes(WIDTH, HEIGHT, lambda x, y: (255,) * 4))
        if opengl:
            self.skip_gl_leak_checks()
        # Opened in pass 2, a line typed and entered, then another line left half typed.
        run, (width, height, rows) = self.run_to_screenshot(12, 0.02, keys=(
            "2 key_down tilde\n3 key_up tilde\n"
            "4 text print(\"shown \" .. 6 * 7)\n5 key_down enter\n6 key_up enter\n"
            "7 text x = 1\n"))
        self.assertIn("Init Renderer - " + ("OpenGL" if opengl else "Direct3D"), run.log())
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        # The line ran in the game's state: its print arrived.
        self.assertIn("shown 42", run.stderr)

        # The game shows through the black rectangle everywhere but under text.
        dimmed = sum(1 for pixel in band(rows, 0, HEIGHT) if is_dimmed_white(pixel))
        self.assertGreater(dimmed, WIDTH * HEIGHT * 0.7)
        self.assertNotIn(PRINT_WHITE, band(rows, 0, HEIGHT - 2 * LINE - LINE))

        # Bottom line: the prompt and input in green, and the cursor block after the text,
        # green in every one of its 15 rows (no glyph fills a whole column).
        input_line = rows[HEIGHT - LINE:]
        self.assertIn(PROMPT_GREEN, band(rows, HEIGHT - LINE))
        block_columns = [x for x in range(WIDTH)
                         if all(row[x][1] > row[x][0] + 40 and row[x][1] > row[x][2] + 40
                                for row in input_line)]
        self.assertTrue(block_columns, "no cursor block")
        text_columns = [x for x in range(WIDTH)
                        if any(row[x] == PROMPT_GREEN for row in input_line)]
        self.assertGreater(min(block_columns), max(text_columns) - 1)
        self.assertGreater(min(text_columns), 0)

        # Above it, newest first: the print's output in white, then the echoed command.
        self.assertIn(PRINT_WHITE, band(rows, HEIGHT - 2 * LINE))
        self.assertNotIn(COMMAND_BLUE, band(rows, HEIGHT - 2 * LINE))
        self.assertIn(COMMAND_BLUE, band(rows, HEIGHT - 3 * LINE))
        # Every band above holds text too (the start-up's log lines), up to the top.
        for top in range(HEIGHT - 4 * LINE, 0, -LINE):
            self.assertFalse(all(is_dimmed_white(p) for p in band(rows, top)), top)

    def notification_pixels(self, shot_pass):
        """The brightest channel of the bottom line and of everything above it, in the
        screenshot of pass shot_pass (a step of 0.25 s; the print ran in pass 1)."""
        # F12 is struck in the second last pass.
        _, (_, _, rows) = self.run_to_screenshot(shot_pass + 1, 0.25)
        bottom = max(max(pixel) for pixel in band(rows, HEIGHT - LINE))
        above = max(max(pixel) for pixel in band(rows, 0, HEIGHT - LINE))
        return bottom, above

    def test_a_print_while_closed_shows_and_fades_in_its_last_second(self):
        self.make_game(config=DEV_CONFIG, init_lua=PRINT_ONCE_GAME)
        # Pass 5: 3 s left, fully opaque white over black, nothing else drawn.
        self.assertEqual(self.notification_pixels(5), (255, 0))
        # Pass 15: 0.5 s left, half opacity.
        bottom, above = self.notification_pixels(15)
        self.assertEqual(above, 0)
        self.assertTrue(abs(bottom - 128) <= 2, bottom)
        # Pass 17: its 4 seconds are over.
        self.assertEqual(self.notification_pixels(17), (0, 0))


if __name__ == "__main__":
    unittest.main()
