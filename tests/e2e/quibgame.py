"""Runs the engine on small game directories made for one test.

Each game gets its own temporary folder with its own user data root, runtime folder and home,
so tests never share a single-instance lock or a writable directory and can run in parallel.
"""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib
from dataclasses import dataclass
from pathlib import Path

QUIB = os.environ.get("QUIB_BINARY", "")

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

    def assertRanCleanly(self, run):
        self.assertEqual(run.returncode, 0, f"stderr:\n{run.stderr}")
