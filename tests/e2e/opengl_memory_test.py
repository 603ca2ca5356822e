"""Memory of the OpenGL back end stays flat while a headless game keeps drawing.

A headless window presents nothing, so a frame that the engine does not finish itself stays
queued in the driver; memory then grows with every frame. The benchmark game draws 600
moving sprites of the scene tree; the peak memory of a run of 300 frames must stay within a small
margin of the peak of a run of 100 frames.
"""
import os
import shutil
import subprocess
import unittest
from pathlib import Path

from quibgame import QUIB, GameTestCase, png_bytes

# The benchmark game: game objects with a bitmap component each, moved every frame.
BENCH_GAME = Path(__file__).resolve().parents[2] / "bench" / "game"

def ball_pixel(x, y):
    """A 32 x 32 ball, alpha-blended like most game sprites."""
    return (255, 160, 40, 255 if (x - 16) ** 2 + (y - 16) ** 2 < 200 else 0)


# Growth allowed between the two runs, in kilobytes. Frames the driver keeps add about
# 0.3 MB each here, 60 MB over the 200 extra frames.
MARGIN_KB = 12 * 1024


class OpenGLMemoryTest(GameTestCase):
    def peak_kb(self, frames):
        """The peak resident memory of one headless run (the kernel's high-water mark)."""
        process = subprocess.Popen(
            [QUIB, "--headless", f"--frames={frames}", "--fixed-dt=0.0166667"],
            cwd=self.game, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        stderr = process.stderr.read()
        process.stderr.close()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(process.returncode, 0, stderr.decode(errors="replace")[-2000:])
        return usage.ru_maxrss

    def test_peak_memory_does_not_grow_with_the_frames_drawn(self):
        shutil.copytree(BENCH_GAME, self.game, dirs_exist_ok=True)
        self.write("data/bench_settings.lua",
                   'bench_objects = 600\nbench_picture = "sprite.png"\nbench_mode = "objects"\n')
        with open(self.game / "config.cfg", "a") as config:
            config.write("opengl = true\n")
        self.write("data/sprite.png", png_bytes(32, 32, ball_pixel))
        # Freed memory held back by the address sanitizer would look like growth. Mesa keeps
        # allocations from context creation that the leak check reports once the driver is
        # unloaded: leak checks stay with the software back end's tests.
        self.add_sanitizer_option("ASAN_OPTIONS", "quarantine_size_mb=0:detect_leaks=0")
        after_100 = self.peak_kb(100)
        after_300 = self.peak_kb(300)
        self.assertIn("Init Renderer - OpenGL", (self.game / "user/log.txt").read_text())
        self.assertLessEqual(after_300 - after_100, MARGIN_KB,
                             f"peak after 100 frames {after_100} KB, after 300 {after_300} KB")


if __name__ == "__main__":
    unittest.main()
