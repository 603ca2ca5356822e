"""A particle effect in a scene, drawn after a fixed number of frames on each back end and read
back from its screenshot: an additive fountain and a subtracting burst over a grey
background, compared with the picture particles/make_expected.py stored (made with the same
seed: the virtual clock of automation mode starts every run at the same time)."""
import shutil
import unittest
from pathlib import Path

from quibgame import BASIC_CONFIG, GameTestCase, png_bytes, read_bmp
from text_game_test import read_expected_png

HERE = Path(__file__).resolve().parent / "particles"
EXPECTED = HERE / "expected_particles.png"

# Every channel of a pixel within TOLERANCE levels of the stored picture at the same place or
# one pixel away, except for at most STRAY pixels, which stay within STRAY_TOLERANCE: the back
# ends round blending differently, and they place a quad at a fractional position half a pixel
# apart (the software device covers pixel i from an edge at i - 0.7 where OpenGL already covers
# it from i + 0.3), which moves hard edges by a pixel and shifts the sampling of soft ones where
# many additive particles pile up. A wrong blend, a wrong colour or a particle more than a pixel
# off differs in hundreds of pixels by far more.
TOLERANCE = 12
STRAY = 40
STRAY_TOLERANCE = 48
FRAMES = 30

GAME = r"""
function boot() end
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:setup{id = "main"}
  local back = GameObject()
  layer:attach_object(back)
  back:setup{id = "back", x = 160, y = 100}
  local grey = BitmapComponent()
  back:attach_component(grey)
  grey:setup{bitmap = "gfx/grey.png"}
  local fx = GameObject()
  layer:attach_object(fx)
  fx:setup{id = "fx", x = 160, y = 130}
  fx:finalize_setup()
  particles = ParticleComponent()
  fx:attach_component(particles)
  particles:setup{particle = "fx/fountain.txt", on_finished = "done"}
  frames = 0
end
function update(dt)
  frames = frames + 1
  scene:update(dt)
  if frames == 20 then log("finished at 20: " .. tostring(particles:finished())) end
end
function render() scene:render() end
"""

EFFECT = """
# an additive fountain
(generator
  (texture gfx/blob) (particle_limit 200) (blending add)
  (flow 0 40)
  (starting_velocity 0 60 110) (starting_direction 0 -35 35) (gravity 70 90)
  (particle_alpha [0 0.9] [1.2 0])
  (particle_color [0 1 0.6 0.2] [1.2 0.2 0.4 1])
  (particle_scale [0 0.6] [1.2 1.6]))
(generator fx/holes.gen)
"""

# A subtracting ring from its own file.
HOLES = """
(texture gfx/blob) (particle_limit 12) (blending subtr)
(burst [0 12])
(starting_velocity [1.5 50]) (starting_direction 0 0 360)
(particle_alpha [0 1] [2 1])
(particle_color 0 0.3 0.3 0.3)
"""


def blob(x, y):
    """A soft white disc of radius 8."""
    d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
    return (255, 255, 255, max(0, min(255, int(255 * (8 - d) / 4))))


def close(a, b, tolerance):
    return max(abs(p - q) for p, q in zip(a, b)) <= tolerance


def matches_nearby(pixel, expected, x, y, tolerance):
    """The pixel matches the expected one at (x, y) or at one of its eight neighbours."""
    if close(pixel, expected[y][x], tolerance):
        return True
    return any(close(pixel, expected[y + dy][x + dx], tolerance)
               for dy in (-1, 0, 1) for dx in (-1, 0, 1)
               if 0 <= y + dy < len(expected) and 0 <= x + dx < len(expected[0]))


class ParticleGameTest(GameTestCase):
    def play(self, opengl):
        self.make_game(config=BASIC_CONFIG + "width = 320\nheight = 200\n"
                       f"opengl = {'true' if opengl else 'false'}\n", init_lua=GAME)
        self.write("data/gfx/grey.png", png_bytes(320, 200, lambda x, y: (128, 128, 128, 255)))
        self.write("data/gfx/blob.png", png_bytes(16, 16, blob))
        self.write("data/fx/fountain.txt", EFFECT)
        self.write("data/fx/holes.gen", HOLES)
        self.write("input.txt", f"{FRAMES - 1} key_down f12\n{FRAMES} key_up f12\n")
        if opengl:
            # Mesa's driver allocations are left to the software back end's leak checks.
            asan = self.env.get("ASAN_OPTIONS", "")
            self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        shutil.rmtree(self.game / "user/screenshots", ignore_errors=True)
        run = self.run_headless(FRAMES, 0.05, "--input=input.txt")
        self.assertRanCleanly(run)
        return run, read_bmp(self.game / "user/screenshots/screen000.bmp")

    def test_each_back_end_draws_the_expected_effect(self):
        expected_width, expected_height, expected = read_expected_png(EXPECTED)
        grey = (128, 128, 128)
        brighter = sum(1 for row in expected for p in row if min(p) > 140 or max(p) > 160)
        darker = sum(1 for row in expected for p in row if max(p) < 100)
        self.assertGreater(brighter, 300, "the stored picture shows the additive particles")
        self.assertGreater(darker, 100, "the stored picture shows the subtracted ones")
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                run, (width, height, rows) = self.play(opengl)
                self.assertIn("finished at 20: false", run.log())
                self.assertEqual((width, height), (expected_width, expected_height))
                wrong = [(x, y, rows[y][x], expected[y][x])
                         for y in range(height) for x in range(width)
                         if not matches_nearby(rows[y][x], expected, x, y, TOLERANCE)]
                self.assertLessEqual(len(wrong), STRAY, f"{len(wrong)} pixels differ: {wrong[:10]}")
                far = [item for item in wrong
                       if not matches_nearby(item[2], expected, item[0], item[1], STRAY_TOLERANCE)]
                self.assertEqual(far, [])
                self.assertEqual(rows[5][5], grey)

    def test_a_component_without_an_effect_is_fatal(self):
        self.make_game(init_lua=r"""
function boot() end
function init()
  local o = GameObject()
  o:setup{id = "o"}
  local p = ParticleComponent()
  o:attach_component(p)
  p:setup{particle = "fx/none.txt"}
end
function update(dt) end
function render() end
""")
        self.write("data/fx/none.txt", "(texture gfx/blob)\n")
        run = self.run_headless(2, 0.05)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Particle component is missing particle FX definition (fx/none.txt)",
                      run.stderr)


if __name__ == "__main__":
    unittest.main()
