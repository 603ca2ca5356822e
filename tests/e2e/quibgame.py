"""Runs the engine on small game directories made for one test.

Each game gets its own temporary folder with its own user data root, runtime folder and home,
so tests never share a single-instance lock or a writable directory and can run in parallel.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from dataclasses import dataclass
from pathlib import Path

QUIB = os.environ.get("QUIB_BINARY", "")
READ_BMP = Path(__file__).resolve().parents[1] / "render" / "opengl" / "read_bmp.py"

BASIC_CONFIG = 'create_log = true\nportable = true\nportable_directory = "user"\n'
EMPTY_CALLBACKS = (
    "function boot() end\nfunction init() end\n"
    "function update(dt) end\nfunction render() end\n")


def png_bytes(width, height, pixel):
    """A PNG file (RGBA, 8 bits) whose pixel (x, y) is pixel(x, y)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def read_bmp(path):
    """(width, height, rows of (r, g, b)) of a screenshot, top row first, through the
    standalone BMP reader of the renderer tests."""
    lines = subprocess.run([sys.executable, str(READ_BMP), str(path)], capture_output=True,
                           text=True, check=True).stdout.splitlines()
    width, height = (int(field) for field in lines[0].split()[:2])
    rows = []
    for line in lines[1:]:
        row = bytes.fromhex(line)
        rows.append([tuple(row[x * 3:x * 3 + 3]) for x in range(width)])
    return width, height, rows


@dataclass
class Run:
    returncode: int
    stdout: str
    stderr: str
    game: Path

    def file(self, relative):
        return (self.game / relative).read_text(errors="replace")

    def log(self):
        return self.file("user/log.txt")

    def log_count(self, text):
        """How many logged lines hold text, counting the identical lines the log folded
        into "(the line above was repeated N more times)"."""
        count = 0
        previous_matched = False
        for line in self.log().splitlines():
            folded = re.fullmatch(r"\(the line above was repeated (\d+) more times?\)", line)
            if folded:
                if previous_matched:
                    count += int(folded.group(1))
                previous_matched = False
                continue
            previous_matched = text in line
            count += previous_matched
        return count


class GameTestCase(unittest.TestCase):
    """A test case with a fresh game directory in self.game."""

    def setUp(self):
        if not QUIB or not os.path.exists(QUIB):
            self.fail("QUIB_BINARY must name the built engine")
        self.root = Path(tempfile.mkdtemp(prefix="quib-e2e-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.game = self.root / "game"
        self.game.mkdir()
        self.env = dict(os.environ)
        for name, folder in (("HOME", "home"), ("XDG_DATA_HOME", "data-home"),
                             ("XDG_RUNTIME_DIR", "runtime")):
            path = self.root / folder
            path.mkdir(mode=0o700)
            self.env[name] = str(path)
        self.env["SDL_VIDEODRIVER"] = "offscreen"
        self.env["ALSOFT_DRIVERS"] = "null"

    def add_sanitizer_option(self, variable, option):
        """Adds option ("name=value") to a sanitizer's options (ASAN_OPTIONS, LSAN_OPTIONS) in
        the engine's environment; a build without sanitizers ignores them."""
        before = self.env.get(variable, "")
        self.env[variable] = (before + ":" if before else "") + option

    def write(self, relative, content):
        path = self.game / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, bytes):
            path.write_bytes(content)
        else:
            path.write_text(content)
        return path

    def make_game(self, config=BASIC_CONFIG, init_lua=EMPTY_CALLBACKS):
        if config is not None:
            self.write("config.cfg", config)
        if init_lua is not None:
            self.write("data/init.lua", init_lua)

    def run_quib(self, *args, timeout=60):
        result = subprocess.run([QUIB, *args], cwd=self.game, env=self.env,
                                capture_output=True, text=True, timeout=timeout,
                                errors="replace")
        return Run(result.returncode, result.stdout, result.stderr, self.game)

    def run_headless(self, frames=5, dt=0.02, *extra):
        return self.run_quib("--headless", f"--frames={frames}", f"--fixed-dt={dt}", *extra)

    def skip_gl_leak_checks(self):
        """For OpenGL runs: Mesa's driver keeps allocations from context creation that
        LeakSanitizer reports with no module name once the driver is unloaded, so leak checks
        stay with the software back end, which the same tests run too."""
        self.add_sanitizer_option("ASAN_OPTIONS", "detect_leaks=0")

    def run_to_screenshot(self, frames, dt, keys=""):
        """Runs the game for frames passes with F12 struck in the last one, after the input
        lines in keys; returns the run and the screenshot (see read_bmp)."""
        self.write("input.txt", keys + f"{frames - 1} key_down f12\n{frames} key_up f12\n")
        shutil.rmtree(self.game / "user/screenshots", ignore_errors=True)
        run = self.run_headless(frames, dt, "--input=input.txt")
        self.assertRanCleanly(run)
        return run, read_bmp(self.game / "user/screenshots/screen000.bmp")

    def assertRanCleanly(self, run):
        self.assertEqual(run.returncode, 0, f"stderr:\n{run.stderr}")
