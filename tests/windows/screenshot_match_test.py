"""The scene games of the e2e tests played by the Windows engine under Wine, on Direct3D 9
(opengl = false) and on WGL (opengl = true), and by the Linux engine's software device in the
same pass: their F12 screenshots must agree.

The block game (render_game_test) maps texels 1:1, so every device draws it texel-exact: the
pictures must be identical. The particle game (particle_game_test) blends many soft quads at
fractional positions, so its pictures are held to that test's tolerance between back ends:
each channel within TOLERANCE of the Linux picture at the same pixel or one pixel away,
except at most STRAY pixels within STRAY_TOLERANCE.

Run by scripts/test-windows: QUIB_BINARY names the Wine wrapper of quib.exe,
QUIB_LINUX_BINARY the Linux engine, and tests/e2e is on the module path.
"""
import os
import unittest

import particle_game_test
import quibgame
import render_game_test
from quibgame import GameTestCase

LINUX = os.environ.get("QUIB_LINUX_BINARY", "")


class ScreenshotMatchTest(GameTestCase):
    def setUp(self):
        super().setUp()
        if not LINUX or not os.path.exists(LINUX):
            self.fail("QUIB_LINUX_BINARY must name the Linux engine")

    def shots(self, play):
        """The screenshot of the Linux software device, then of the Windows engine with
        opengl = false and opengl = true: {name: (log, rows)}."""
        windows = quibgame.QUIB
        result = {}
        for name, binary, opengl in (("linux", LINUX, False), ("direct3d", windows, False),
                                     ("wgl", windows, True)):
            quibgame.QUIB = binary
            # Each run's log on its own, so that it names the device of that run.
            (self.game / "user/log.txt").unlink(missing_ok=True)
            try:
                run, (width, height, rows) = play(self, opengl)
            finally:
                quibgame.QUIB = windows
            self.assertEqual((width, height), (320, 200), name)
            result[name] = (run.log(), rows)
        self.assertIn("Init Renderer - Direct3D", result["direct3d"][0])
        self.assertIn("Init Renderer - OpenGL", result["wgl"][0])
        return result

    def test_block_game_is_identical_to_the_linux_software_device(self):
        shots = self.shots(render_game_test.RenderGameTest.play)
        linux = shots["linux"][1]
        for name in ("direct3d", "wgl"):
            with self.subTest(back_end=name):
                rows = shots[name][1]
                wrong = [(x, y, rows[y][x], linux[y][x]) for y in range(200) for x in range(320)
                         if rows[y][x] != linux[y][x]]
                self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")

    def test_particle_game_matches_the_linux_software_device(self):
        shots = self.shots(particle_game_test.ParticleGameTest.play)
        linux = shots["linux"][1]
        # The effect is on the picture, so the comparison has something to compare.
        self.assertGreater(sum(1 for row in linux for p in row if p != (128, 128, 128)), 300)
        for name in ("direct3d", "wgl"):
            with self.subTest(back_end=name):
                self.assertIn("finished at 20: false", shots[name][0])
                rows = shots[name][1]
                wrong = [(x, y, rows[y][x], linux[y][x]) for y in range(200) for x in range(320)
                         if not particle_game_test.matches_nearby(
                             rows[y][x], linux, x, y, particle_game_test.TOLERANCE)]
                self.assertLessEqual(len(wrong), particle_game_test.STRAY,
                                     f"{len(wrong)} pixels differ: {wrong[:10]}")
                far = [item for item in wrong if not particle_game_test.matches_nearby(
                    item[2], linux, item[0], item[1], particle_game_test.STRAY_TOLERANCE)]
                self.assertEqual(far, [])


if __name__ == "__main__":
    unittest.main()
