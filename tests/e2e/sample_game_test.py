"""The Twin Tiles example (examples/memory), as the build packs it: played from an input file
through the intro, the title, a round and the results; the best score is saved and read back by
the next start; each screen is compared with a stored picture; the German texts load from
language.txt; the developer console ends a round in developer mode.

The stored pictures (sample_game/*.png) are the software back end's screenshots reduced to
half size by averaging 2 x 2 blocks. A screenshot matches when, after the same reduction, its
channels differ from the stored ones by 1 or less on average and at most 0.05 % of the pixels
(38 of 320 x 240) differ by more than 40 in some channel: small shifts of anti-aliased edges
pass, a missing or changed line of text (some hundred pixels) does not. To make them again after an intended change of the
game: QUIB_UPDATE_SAMPLE_PICTURES=1 ctest -R e2e.sample_game_test
"""
import os
import shutil
import struct
import unittest
import zlib
from pathlib import Path

from quibgame import QUIB, GameTestCase, read_bmp

PICTURES = Path(__file__).resolve().parent / "sample_game"
DT = 0.05
# The deal the test plays: faces 1 to 6, then the same again.
DEAL = "1 2 3 4 5 6 1 2 3 4 5 6\n"
MEAN_TOLERANCE = 1.0
OUTLIER_LEVEL = 40
OUTLIER_SHARE = 0.0005


def card(index):
    """Client position of card index (1 to 12) on the 4 x 3 table."""
    return 170 + (index - 1) % 4 * 100, 140 + (index - 1) // 4 * 110


class InputPlan:
    """Input lines keyed by pass, and the names of the screenshots in the order taken."""

    def __init__(self):
        self.events, self.shots = [], []

    def add(self, frame, text):
        self.events.append((frame, text))

    def shot(self, frame, name):
        self.add(frame, "key_down f12")
        self.add(frame + 1, "key_up f12")
        self.shots.append(name)

    def click(self, frame, x, y):
        self.add(frame, f"move {x} {y}")
        self.add(frame + 1, "down left")
        self.add(frame + 2, "up left")

    def text(self):
        return "".join(f"{frame} {line}\n"
                       for frame, line in sorted(self.events, key=lambda e: e[0]))


def half_size(width, height, rows):
    return [[tuple(sum(rows[2 * y + dy][2 * x + dx][c] for dy in (0, 1) for dx in (0, 1)) // 4
                   for c in range(3)) for x in range(width // 2)] for y in range(height // 2)]


def write_png(path, rows):
    """RGB PNG with filter 0 on every row, readable with zlib alone."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(path):
    data = path.read_bytes()
    width, height = struct.unpack(">II", data[16:24])
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        if kind == b"IDAT":
            idat += data[position + 8:position + 8 + length]
        position += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    return [[tuple(raw[y * stride + 1 + x * 3:y * stride + 4 + x * 3]) for x in range(width)]
            for y in range(height)]


class SampleGameTest(GameTestCase):
    def setUp(self):
        super().setUp()
        packed = Path(QUIB).resolve().parent / "examples" / "memory"
        self.assertTrue((packed / "data.pak").exists(), f"the build did not pack {packed}")
        for name in ("config.cfg", "language.txt", "data.pak"):
            shutil.copy(packed / name, self.game / name)
        shutil.copytree(packed / "data", self.game / "data")  # the intro video
        self.write("user/deal.txt", DEAL)

    def play(self, plan, frames):
        self.write("input.txt", plan.text())
        shutil.rmtree(self.game / "user/screenshots", ignore_errors=True)
        run = self.run_headless(frames, DT, "--input=input.txt")
        self.assertRanCleanly(run)
        return run

    def assertScreens(self, plan):
        for number, name in enumerate(plan.shots):
            with self.subTest(screen=name):
                width, height, rows = read_bmp(self.game / f"user/screenshots/screen{number:03}.bmp")
                self.assertEqual((width, height), (640, 480))
                shot = half_size(width, height, rows)
                stored = PICTURES / f"{name}.png"
                if os.environ.get("QUIB_UPDATE_SAMPLE_PICTURES"):
                    write_png(stored, shot)
                    continue
                expected = read_png(stored)
                differences = [max(abs(a - b) for a, b in zip(p, q))
                               for row, expected_row in zip(shot, expected)
                               for p, q in zip(row, expected_row)]
                total = sum(abs(a - b) for row, expected_row in zip(shot, expected)
                            for p, q in zip(row, expected_row) for a, b in zip(p, q))
                mean = total / (len(differences) * 3)
                outliers = sum(d > OUTLIER_LEVEL for d in differences) / len(differences)
                self.assertLessEqual(mean, MEAN_TOLERANCE, f"{name}: mean difference")
                self.assertLessEqual(outliers, OUTLIER_SHARE, f"{name}: pixels far off")

    def test_round_is_saved_and_read_back(self):
        plan = InputPlan()
        plan.shot(44, "intro")         # 2.2 s: the video has ended, every letter has landed
        plan.shot(80, "title")         # the intro ends at 3 s
        plan.click(84, 320, 360)       # Play
        frame = 92
        plan.click(frame, *card(1))    # two different faces: a miss
        plan.click(frame + 4, *card(2))
        frame += 30
        for face in range(1, 7):
            plan.click(frame, *card(face))
            plan.click(frame + 4, *card(face + 6))
            frame += 12
            if face == 3:
                plan.shot(frame - 4, "game")   # three pairs open, sparks flying
        plan.shot(frame + 40, "results")
        run = self.play(plan, frame + 44)
        self.assertNotIn("WARNING", run.log())
        scenes = [line.split()[-1] for line in run.log().splitlines()
                  if line.startswith("memory: scene ")]
        self.assertEqual(scenes, ["intro", "title", "game", "results"])
        self.assertEqual(run.log_count("memory: pair "), 6)
        # 6 pairs x 100, a time bonus of 300 - 5 x 5 s, one miss -20.
        self.assertIn("memory: round over, score 855, misses 1", run.log())
        self.assertEqual(run.file("user/highscores.txt"), "855\n")
        self.assertScreens(plan)

        # The next start reads the table back and shows it on the title screen.
        again = InputPlan()
        again.shot(80, "title_with_score")
        run = self.play(again, 82)
        self.assertIn("memory: high scores read: 855", run.log())
        self.assertScreens(again)

    def test_table_keeps_the_best_five_and_skips_damaged_lines(self):
        self.write("user/highscores.txt", "300\nnot a score\n900\n\n100\n500\n700\n200\n")
        plan = InputPlan()
        plan.click(10, 320, 240)       # a click skips the intro
        plan.click(20, 320, 360)       # Play
        plan.click(30, *card(1))
        plan.click(34, *card(1 + 6))
        plan.add(40, "key_down tilde")  # the console is closed outside developer mode
        run = self.play(plan, 50)
        self.assertIn("memory: high scores read: 900 700 500 300 200", run.log())
        self.assertIn("memory: pair 1", run.log())

    def test_language_file_selects_the_german_texts(self):
        self.write("language.txt", "de\n")
        plan = InputPlan()
        plan.shot(44, "intro_de")      # "präsentiert": a letter beyond ASCII from the font
        run = self.play(plan, 46)
        self.assertIn("memory: language de, play button Spielen", run.log())
        self.assertScreens(plan)

    def test_console_ends_a_round_in_developer_mode(self):
        self.write("config.cfg", (self.game / "config.cfg").read_text().replace(
            "dev_mode = false", "dev_mode = true"))
        plan = InputPlan()
        plan.click(10, 320, 240)       # skip the intro
        plan.click(20, 320, 360)       # Play
        plan.add(30, "key_down tilde")
        plan.add(31, "key_up tilde")
        plan.add(33, "text cheat_finish()")
        plan.add(34, "key_down enter")
        plan.add(35, "key_up enter")
        plan.add(37, "key_down tilde")  # closing the console lets the game run on
        plan.add(38, "key_up tilde")
        run = self.play(plan, 70)
        self.assertIn("memory: round over", run.log())
        self.assertIn("memory: scene results", run.log())
        self.assertTrue((self.game / "user/highscores.txt").exists())


if __name__ == "__main__":
    unittest.main()
