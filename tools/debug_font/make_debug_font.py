#!/usr/bin/python3
"""Writes src/text/debug_font_data.inc: the engine's built-in debug font.

The font is a 256 x 256 picture of 16 x 16-pixel cells (16 per row, cell c holds character c
of Latin-1) plus a width per character. Coverage is kept in 16 levels, one hex digit per
pixel, one picture row per source line. Made from DejaVu Sans Mono (fonts-dejavu-core) at
11 pixels with Pillow (python3-pil): run it with /usr/bin/python3 from the repository root.
"""
import sys
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
OUT = "src/text/debug_font_data.inc"

font = ImageFont.truetype(FONT, 11)
image = Image.new("L", (256, 256), 0)
draw = ImageDraw.Draw(image)
widths = []
for c in range(256):
    printable = 32 <= c < 127 or c >= 160
    if not printable:
        widths.append(0)
        continue
    x, y = (c % 16) * 16, (c // 16) * 16
    draw.text((x + 1, y + 2), chr(c), font=font, fill=255)
    widths.append(int(round(font.getlength(chr(c)))) + 1)

lines = ["// Made by tools/debug_font/make_debug_font.py; do not edit.",
         "// 256 rows of 256 pixels, one hex digit (coverage / 17) per pixel.",
         "static const char* const kDebugFontRows[256] = {"]
for y in range(256):
    row = "".join("%x" % (image.getpixel((x, y)) // 17) for x in range(256))
    lines.append('    "%s",' % row)
lines.append("};")
lines.append("static const unsigned char kDebugFontWidths[256] = {")
for start in range(0, 256, 16):
    lines.append("    " + ", ".join(str(w) for w in widths[start:start + 16]) + ",")
lines.append("};")
with open(OUT, "w") as out:
    out.write("\n".join(lines) + "\n")
print("wrote", OUT, file=sys.stderr)
