"""bench/run measures the benchmark game with the built engine and prints every figure.

The benchmark is run small (a few objects, one repeat, the one-thread software device) on the
engine under test: timings this short mean nothing, but a game that fails in either mode, a log
line the runner no longer finds or a back end that did not start shows as a stopped
configuration and a non-zero exit status.
"""
import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

from quibgame import QUIB

BENCH_RUN = Path(__file__).resolve().parents[2] / "bench" / "run"

FIGURES = ("fill frame (ms)", "tiny frame (ms)", "immediate frame (ms)", "memory (KB/object)",
           "Lua memory (KB/object)", "creation (us/object)")


class BenchRunTest(unittest.TestCase):
    def test_every_figure_of_the_one_thread_device_is_printed(self):
        result = subprocess.run(
            [sys.executable, str(BENCH_RUN), "--no-build", "--no-luajit",
             "--build-dir", os.path.dirname(QUIB), "--only", "cpu 1 thread",
             "--objects", "20", "--frames", "2", "--repeats", "1"] +
            [arg for figure in FIGURES for arg in ("--figures", figure)],
            capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("stopped", result.stderr)
        rows = {}
        for line in result.stdout.splitlines():
            match = re.match(r"(.+?)\s+cpu 1 thread\s+(\S+)", line)
            if match:
                rows[match.group(1)] = match.group(2)
        # Frame times of so short a run may read "-" (not measurable); the row is there.
        for figure in FIGURES:
            self.assertIn(figure, rows, result.stdout)
        # The game's own count of what its objects hold in Lua: far from nothing.
        self.assertGreater(float(rows["Lua memory (KB/object)"]), 1.0, result.stdout)


if __name__ == "__main__":
    unittest.main()
