"""Text drawn with a bitmap font made from DejaVu Sans (fonts/make_dejavu_font.py), on each back
end, compared with the picture that script composed from the same glyph pages."""
import struct
import unittest
import zlib
from pathlib import Path

from quibgame import BASIC_CONFIG, GameTestCase

FONTS = Path(__file__).resolve().parent / "fonts"

# Tolerance: every channel of every pixel within this many levels of the expected picture
# (blending rounds differently per back end; a glyph one pixel off or sampled from the wrong
# place differs by far more at its edges).
TOLERANCE = 4

GAME = r"""
function boot() end
function init()
  gfx_load_font("fonts/*.txt")
  local w, h = gfx_text_size("dejavusans22", "Quib Engine\nfonts & pages", "right", 0, 0)
  log(string.format("text size %d %d", w, h))
end
function update(dt) end
function render() draw_text_scene() end
"""



def read_expected_png(path):
    """The expected picture: an 8-bit RGB PNG whose rows all use filter 0."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour_type = header[:4]
    assert (depth, colour_type) == (8, 2)
    raw = zlib.decompress(idat)
    stride = 1 + width * 3
    rows = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        assert row[0] == 0
        rows.append([tuple(row[1 + x * 3:4 + x * 3]) for x in range(width)])
    return width, height, rows


def font_advances():
    """Character -> advance, from the fixture's description file."""
    lines = (FONTS / "dejavusans22.txt").read_text().splitlines()
    glyphs = [int(line.split()[4]) for line in lines if line.startswith("<glyph ")]
    return {line.split()[1]: glyphs[int(line.split()[2])]
            for line in lines if line.startswith("<char ")}


def right_edges(text):
    """The right edge of each character of a line of the fixture font (space length 7,
    character spacing 1 from its parameter file)."""
    advances, pen, edges = font_advances(), 0, []
    for ch in text:
        if ch == " ":
            pen += 7 + 1
            edges.append(None)
        else:
            edges.append(pen + advances[ch])
            pen = edges[-1] + 1
    return edges


class TextGameTest(GameTestCase):
    def make_text_game(self, lua, opengl=False):
        self.make_game(config=BASIC_CONFIG + "width = 320\nheight = 200\n"
                       f"opengl = {'true' if opengl else 'false'}\n", init_lua=lua)
        for path in FONTS.iterdir():
            if path.suffix in (".txt", ".fnt", ".png") and path.name != "expected_text.png":
                self.write("data/fonts/" + path.name, path.read_bytes())

    def play(self, opengl, frames=4):
        self.make_text_game(GAME + (FONTS / "text_scene.lua").read_text(), opengl)
        if opengl:
            self.skip_gl_leak_checks()
        return self.run_to_screenshot(frames, 0.02)

    def test_each_back_end_draws_the_expected_text(self):
        expected_width, expected_height, expected = read_expected_png(FONTS / "expected_text.png")
        inked = sum(1 for row in expected for pixel in row if pixel != (0, 0, 0))
        self.assertGreater(inked, 1000)
        for opengl in (False, True):
            with self.subTest(opengl=opengl):
                run, (width, height, rows) = self.play(opengl)
                log = run.log()
                self.assertIn("Loaded font: fonts/dejavusans22.txt", log)
                # Two lines: a line step of 22 + 4, one font size, one paragraph spacing.
                self.assertRegex(log, r"text size \d+ 50\n")
                self.assertEqual((width, height), (expected_width, expected_height))
                wrong = [(x, y, rows[y][x], expected[y][x])
                         for y in range(height) for x in range(width)
                         if max(abs(a - b) for a, b in zip(rows[y][x], expected[y][x])) > TOLERANCE]
                self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")

    def test_measuring_wrapping_modes_and_releasing(self):
        edges = right_edges("abcd ef")
        narrow = edges[5]  # "abcd e" just fits
        self.make_text_game(f"""
function boot() end
function update(dt) end
function render() end
function init()
  gfx_load_font("fonts/*.txt")
  local function size(tag, box)
    local w, h = gfx_text_size("dejavusans22", "abcd ef", nil, box, 0)
    log(string.format("%s %d %d", tag, w, h))
  end
  size("plain", 0)
  size("words", {narrow})
  gfx_set_asian_wrapping_mode(1)
  size("not_a_boolean", {narrow})
  gfx_set_asian_wrapping_mode(true)
  size("asian", {narrow})
  gfx_set_font("nosuch", 12)
  gfx_release_font("dejavusans")
  size("released", 0)
end
""")
        run = self.run_headless(1, 0.02)
        self.assertRanCleanly(run)
        log = run.log()
        words = max(edges[3], right_edges("ef")[-1])  # "abcd" / "ef"; Asian: "abcd e" / "f"
        for line in (f"plain {edges[-1]} 22", f"words {words} 48", f"not_a_boolean {words} 48",
                     f"asian {narrow} 48", "released 0 0"):
            self.assertIn("\n" + line + "\n", log)
        self.assertNotEqual(words, narrow)
        self.assertIn("Font not found: nosuch", log)
        self.assertIn("Font not found: dejavusans", log)


if __name__ == "__main__":
    unittest.main()
