#!/usr/bin/python3
"""Makes the bitmap-font fixture of the text screenshot test from DejaVu Sans
(fonts-dejavu-core), and the picture the engine is expected to draw with it.

Run with Debian's Python, which sees python3-pil:  /usr/bin/python3 make_dejavu_font.py

Writes, next to this script:
  dejavusans22.txt        the font description (22 pixels, printable ASCII, padding 2)
  dejavusans22.fnt        the parameter file (Parcon): overrides the character spacing
  dejavusans22_N.png      the glyph pages, 128 x 128 (white, coverage in alpha)
  text_scene.lua          the draw calls of the test game (DRAWS below)
  expected_text.png       what those calls must put on a black 320 x 200 screen

The expected picture is composed here from the pages with the engine's layout rules for
these simple cases (lines split at "\\n", left or right aligned), independently of the engine.
"""
import math
import struct
import zlib
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

HERE = Path(__file__).resolve().parent
TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NAME = "dejavusans22"
SIZE = 22
PADDING = 2
PAGE = 128
LINE_SPACING = 4
PARAGRAPH_SPACING = 2
CHARACTER_SPACING = 1  # from the parameter file; the description says 0
SCREEN = (320, 200)

# (x, y, text, alignment, colour) of each gfx_render_text call.
DRAWS = [
    (12, 8, "Hello, World! 123", None, "ffffff"),
    (308, 62, "Quib Engine\nfonts & pages", "right", "ffffff"),
    (12, 140, "{jQy}@#$", None, "ff8000"),
]


def make_glyphs(font):
    """Each printable ASCII character's ink (an L image), its offset from the pen on the base
    line, and its advance."""
    glyphs = {}
    origin = (2 * SIZE, 2 * SIZE)
    for code in range(33, 127):
        ch = chr(code)
        canvas = Image.new("L", (4 * SIZE, 4 * SIZE), 0)
        ImageDraw.Draw(canvas).text(origin, ch, font=font, fill=255, anchor="ls")
        box = canvas.getbbox()
        ink = canvas.crop(box)
        glyphs[ch] = (ink, box[0] - origin[0], box[1] - origin[1], round(font.getlength(ch)))
    return glyphs


def pack(glyphs):
    """Places the padded glyph cells row by row on as many pages as they need. Returns the
    pages (LA images) and each character's (page, cell x, cell y)."""
    pages, places = [], {}
    x = y = row_height = 0
    page = None
    for ch, (ink, _, _, _) in glyphs.items():
        w, h = ink.width + PADDING, ink.height + PADDING
        if page is None or x + w > PAGE:
            x, y, row_height = 0, y + row_height, 0
        if page is None or y + h > PAGE:
            page = Image.new("LA", (PAGE, PAGE), (255, 0))
            pages.append(page)
            x = y = row_height = 0
        # White everywhere, the coverage in alpha; the ink sits half the padding inside.
        alpha = Image.new("L", (w, h), 0)
        alpha.paste(ink, (PADDING // 2, PADDING // 2))
        page.paste(Image.merge("LA", (Image.new("L", (w, h), 255), alpha)), (x, y))
        places[ch] = (len(pages) - 1, x, y)
        x += w
        row_height = max(row_height, h)
    return pages, places


def write_description(glyphs, places, space_length):
    lines = [f"<font {SIZE} {space_length} {PADDING} 0 {LINE_SPACING} {PARAGRAPH_SPACING}"]
    order = list(glyphs)
    for ch in order:
        ink, left, top, advance = glyphs[ch]
        page, x, y = places[ch]
        # Offset y counts up from the base line to the ink's top.
        lines.append(f"<glyph {page} {left} {-top} {advance} {x} {y} {x + ink.width} "
                     f"{y + ink.height}")
    entities = {'"': "&quot;", "&": "&amp;", "'": "&apos;", "<": "&lt;", ">": "&gt;"}
    for index, ch in enumerate(order):
        lines.append(f"<char {entities.get(ch, ch)} {index}")
    (HERE / f"{NAME}.txt").write_text("\n".join(lines) + "\n")
    (HERE / f"{NAME}.fnt").write_text(f"# spacing for the text screenshot test\n"
                                      f"(character_spacing {CHARACTER_SPACING})\n")


def layout_line(glyphs, text, space_length):
    """(pen x, character) of each glyph of one line."""
    placed, pen = [], 0
    for ch in text:
        if ch == " ":
            pen += space_length + CHARACTER_SPACING
        elif ch in glyphs:
            placed.append((pen, ch))
            pen += glyphs[ch][3] + CHARACTER_SPACING
    return placed


def compose(glyphs, pages, places, space_length):
    screen = [[(0, 0, 0)] * SCREEN[0] for _ in range(SCREEN[1])]
    first_line = math.floor(SIZE * 0.7 + 1)
    for x, y, text, alignment, colour in DRAWS:
        tint = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
        for number, line in enumerate(text.split("\n")):
            placed = layout_line(glyphs, line, space_length)
            shift = 0
            if alignment == "right" and placed:
                pen, ch = placed[-1]
                shift = math.floor(pen + glyphs[ch][3] + 0.5)
            base = y + first_line + number * (SIZE + LINE_SPACING + PARAGRAPH_SPACING)
            for pen, ch in placed:
                ink, left, top, _ = glyphs[ch]
                page, cell_x, cell_y = places[ch]
                cell = pages[page].crop((cell_x, cell_y, cell_x + ink.width + PADDING,
                                         cell_y + ink.height + PADDING))
                # The quad starts half the padding before the ink.
                dx = x + pen - shift + left - PADDING // 2
                dy = base + top - PADDING // 2
                for cy in range(cell.height):
                    for cx in range(cell.width):
                        coverage = cell.getpixel((cx, cy))[1]
                        px, py = dx + cx, dy + cy
                        if coverage and 0 <= px < SCREEN[0] and 0 <= py < SCREEN[1]:
                            old = screen[py][px]
                            screen[py][px] = tuple(
                                round((t * coverage + o * (255 - coverage)) / 255)
                                for t, o in zip(tint, old))
    return screen


def write_png(path, rows):
    """An 8-bit RGB PNG with filter 0 on every row, so the test reads it with zlib alone."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_scene():
    calls = []
    for x, y, text, alignment, colour in DRAWS:
        quoted = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        align = f'"{alignment}"' if alignment else "nil"
        calls.append(f'  gfx_render_text("{NAME}", {x}, {y}, "{quoted}", {align}, 0, 0, 1, '
                     f'"{colour}")')
    (HERE / "text_scene.lua").write_text(
        "-- Made by make_dejavu_font.py: the text the expected picture shows.\n"
        "function draw_text_scene()\n" + "\n".join(calls) + "\nend\n")


def main():
    font = ImageFont.truetype(TTF, SIZE)
    glyphs = make_glyphs(font)
    space_length = round(font.getlength(" "))
    pages, places = pack(glyphs)
    for old in HERE.glob(f"{NAME}_*.png"):
        old.unlink()
    for index, page in enumerate(pages):
        page.convert("RGBA").save(HERE / f"{NAME}_{index}.png", optimize=True)
    write_description(glyphs, places, space_length)
    write_scene()
    write_png(HERE / "expected_text.png", compose(glyphs, pages, places, space_length))


if __name__ == "__main__":
    main()
