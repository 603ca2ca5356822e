#!/usr/bin/python3
"""Makes the pictures, bitmap fonts, sound effects and music of the memory game from Debian's
DejaVu fonts (fonts-dejavu-core), Pillow (python3-pil) and sox. The results are small and are
committed with the game; run this again after changing anything here:

    /usr/bin/python3 examples/memory/tools/make_assets.py

The TrueType face is not stored with the game: the build copies DejaVuSans.ttf into the
game's archive (see examples/CMakeLists.txt).
"""
import math
import subprocess
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

DATA = Path(__file__).resolve().parents[1] / "data"
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
CARD_W, CARD_H = 72, 88
SYMBOL_COLOURS = [(230, 80, 70), (250, 180, 40), (80, 190, 90), (70, 140, 235),
                  (170, 90, 220), (240, 120, 190)]
# Every character the English and German texts use.
CHARACTERS = [chr(c) for c in range(33, 127)] + list("äöüÄÖÜß")


def rounded_card(draw, box, fill, outline):
    draw.rounded_rectangle(box, radius=10, fill=fill, outline=outline, width=3)


def symbol(draw, index, cx, cy, r, colour):
    if index == 0:  # disc
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour)
    elif index == 1:  # square
        draw.rectangle((cx - r * 0.8, cy - r * 0.8, cx + r * 0.8, cy + r * 0.8), fill=colour)
    elif index == 2:  # triangle
        draw.polygon([(cx, cy - r), (cx + r, cy + r * 0.8), (cx - r, cy + r * 0.8)], fill=colour)
    elif index == 3:  # diamond
        draw.polygon([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)], fill=colour)
    elif index == 4:  # star
        points = []
        for k in range(10):
            radius = r if k % 2 == 0 else r * 0.45
            angle = -math.pi / 2 + k * math.pi / 5
            points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
        draw.polygon(points, fill=colour)
    else:  # ring
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), outline=colour, width=8)


def cards():
    """The card back and six faces side by side, with their atlas."""
    names = ["back"] + [f"face{i + 1}" for i in range(6)]
    sheet = Image.new("RGBA", (CARD_W * len(names), CARD_H), (0, 0, 0, 0))
    draw = ImageDraw.Draw(sheet)
    for n, name in enumerate(names):
        x = n * CARD_W
        box = (x + 1, 1, x + CARD_W - 2, CARD_H - 2)
        if name == "back":
            rounded_card(draw, box, (40, 70, 140, 255), (230, 230, 255, 255))
            for k in range(4):
                inset = 10 + k * 7
                draw.rounded_rectangle((x + inset, inset, x + CARD_W - 1 - inset,
                                        CARD_H - 1 - inset), radius=6,
                                       outline=(90, 130, 210, 255), width=2)
        else:
            rounded_card(draw, box, (250, 248, 240, 255), (120, 120, 140, 255))
            symbol(draw, n - 1, x + CARD_W / 2, CARD_H / 2, 22, SYMBOL_COLOURS[n - 1] + (255,))
    sheet.save(DATA / "gfx" / "cards.png", optimize=True)
    lines = [f"{name} {n * CARD_W} 0 {CARD_W} {CARD_H} {CARD_W // 2} {CARD_H // 2}"
             for n, name in enumerate(names)]
    (DATA / "gfx" / "cards.txt").write_text("\n".join(lines) + "\n")


def ui():
    """A button (normal and lit) and the spark of the particle effect, with their atlas."""
    bw, bh = 200, 48
    sheet = Image.new("RGBA", (bw * 2 + 16, bh), (0, 0, 0, 0))
    draw = ImageDraw.Draw(sheet)
    for n, (top, bottom) in enumerate([((80, 170, 110), (40, 110, 70)),
                                       ((120, 210, 150), (60, 150, 100))]):
        for y in range(bh):
            t = y / (bh - 1)
            colour = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
            draw.line((n * bw + 12, y, n * bw + bw - 13, y), fill=colour)
        mask = Image.new("L", (bw, bh), 0)
        ImageDraw.Draw(mask).rounded_rectangle((0, 0, bw - 1, bh - 1), radius=14, fill=255)
        face = sheet.crop((n * bw, 0, n * bw + bw, bh))
        fill = Image.new("RGBA", (bw, bh), (0, 0, 0, 0))
        for y in range(bh):
            fill.paste(face.getpixel((bw // 2, y)), (0, y, bw, y + 1))
        fill.putalpha(mask)
        sheet.paste(fill, (n * bw, 0))
    # The spark: a soft white dot, 16 x 16.
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8) / 8
            sheet.putpixel((bw * 2 + x, y), (255, 255, 255, int(255 * max(0.0, 1 - d) ** 1.5)))
    sheet.save(DATA / "gfx" / "ui.png", optimize=True)
    (DATA / "gfx" / "ui.txt").write_text(
        f"button 0 0 {bw} {bh} {bw // 2} {bh // 2}\n"
        f"button_lit {bw} 0 {bw} {bh} {bw // 2} {bh // 2}\n"
        f"spark {bw * 2} 0 16 16 8 8\n")


def bitmap_font(name, face, size, padding=2, page_size=512):
    """A bitmap font: the description (".font", so that no ".txt" beside the page picture is
    taken for its sprite atlas), its one glyph page (white, coverage in alpha) and the spacing
    file."""
    font = ImageFont.truetype(str(DEJAVU / face), size)
    page = Image.new("LA", (page_size, page_size), (255, 0))
    x = y = row = 0
    glyph_lines, char_lines = [], []
    origin = (2 * size, 2 * size)
    for index, ch in enumerate(CHARACTERS):
        canvas = Image.new("L", (4 * size, 4 * size), 0)
        ImageDraw.Draw(canvas).text(origin, ch, font=font, fill=255, anchor="ls")
        box = canvas.getbbox()
        ink = canvas.crop(box)
        w, h = ink.width + padding, ink.height + padding
        if x + w > page_size:
            x, y, row = 0, y + row, 0
        if y + h > page_size:
            raise SystemExit(f"{name}: glyphs do not fit one {page_size} page")
        alpha = Image.new("L", (w, h), 0)
        alpha.paste(ink, (padding // 2, padding // 2))
        page.paste(Image.merge("LA", (Image.new("L", (w, h), 255), alpha)), (x, y))
        glyph_lines.append(f"<glyph 0 {box[0] - origin[0]} {origin[1] - box[1]} "
                           f"{round(font.getlength(ch))} {x} {y} {x + ink.width} "
                           f"{y + ink.height}")
        entity = {'"': "&quot;", "&": "&amp;", "'": "&apos;", "<": "&lt;", ">": "&gt;"}
        char_lines.append(f"<char {entity.get(ch, ch)} {index}")
        x += w
        row = max(row, h)
    page.convert("RGBA").save(DATA / "fonts" / f"{name}.png", optimize=True)
    header = f"<font {size} {round(font.getlength(' '))} {padding} 0 2 4"
    (DATA / "fonts" / f"{name}.font").write_text(
        "\n".join([header] + glyph_lines + char_lines) + "\n", encoding="utf-8")
    (DATA / "fonts" / f"{name}.fnt").write_text("(character_spacing 1)\n")


def sox(*args):
    subprocess.run(["sox", "-V1", *args], check=True)


def sounds():
    out = DATA / "sounds"
    common = ["-r", "22050", "-c", "1", "-b", "16"]
    sox("-n", *common, str(out / "click.wav"), "synth", "0.05", "square", "900", "fade", "0",
        "0.05", "0.04", "vol", "0.3")
    sox("-n", *common, str(out / "flip.wav"), "synth", "0.09", "sine", "500-900", "fade", "0",
        "0.09", "0.06", "vol", "0.4")
    sox("-n", *common, str(out / "match.wav"), "synth", "0.12", "sine", "660", "sine", "880",
        ":", "synth", "0.2", "sine", "990", "fade", "0", "0.2", "0.15", "vol", "0.4")
    sox("-n", *common, str(out / "miss.wav"), "synth", "0.25", "sawtooth", "220-140", "fade",
        "0", "0.25", "0.2", "vol", "0.25")
    sox("-n", *common, str(out / "fanfare.wav"), "synth", "0.12", "triangle", "523", ":",
        "synth", "0.12", "triangle", "659", ":", "synth", "0.35", "triangle", "784", "fade",
        "0", "0.35", "0.3", "vol", "0.4")


def music():
    """Two short looping tunes, mono Ogg Vorbis at the lowest quality."""
    def tune(name, notes, wave):
        parts = []
        for note in notes:
            parts += ["synth", "0.25", wave, str(note), "fade", "0", "0.25", "0.05", ":"]
        sox("-n", "-r", "22050", "-c", "1", "-C", "-1", str(DATA / "music" / f"{name}.ogg"),
            *parts[:-1])
    tune("title", [392, 494, 587, 494, 440, 523, 659, 523, 392, 494, 587, 784, 740, 587, 494,
                   440], "sine")
    tune("game", [262, 330, 392, 330, 294, 349, 440, 349, 262, 330, 392, 523, 494, 392, 330,
                  294], "triangle")


def main():
    for folder in ("gfx", "fonts", "sounds", "music"):
        (DATA / folder).mkdir(parents=True, exist_ok=True)
    cards()
    ui()
    bitmap_font("title36", "DejaVuSans-Bold.ttf", 36)
    bitmap_font("text18", "DejaVuSans.ttf", 18)
    sounds()
    music()


if __name__ == "__main__":
    main()
