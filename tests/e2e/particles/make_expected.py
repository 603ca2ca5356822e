"""Stores the picture particle_game_test.py compares with: the engine's software back end
draws the test's game, and its screenshot is written as an 8-bit RGB PNG (filter 0 rows).
Run after a deliberate change of the effect or of the particle drawing, then look at it:

    python3 tests/e2e/particles/make_expected.py build/quib
"""
import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import quibgame  # noqa: E402

quibgame.QUIB = str(Path(sys.argv[1]).resolve())
from particle_game_test import EXPECTED, ParticleGameTest  # noqa: E402


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + b"".join(bytes(pixel) for pixel in row) for row in rows)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" +
                     chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


case = ParticleGameTest("test_each_back_end_draws_the_expected_effect")
case.setUp()
try:
    _, (width, height, rows) = case.play(opengl=False)
    write_png(EXPECTED, width, height, rows)
    print(f"wrote {EXPECTED}")
finally:
    case.doCleanups()
