"""Draws the demo's pictures (data/gfx/*.png with their sprite atlases). Run it again after
changing a picture here; the results are committed with the demo."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_writer import write_png  # noqa: E402

GFX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "gfx")


def disc(cx, cy, radius, colour, x, y):
    """colour with alpha fading over the last pixel of the radius, else transparent."""
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    a = max(0.0, min(1.0, radius - d))
    return (*colour, int(255 * a))


def background():
    # A vertical gradient with soft stripes.
    def pixel(x, y):
        t = y / 255
        stripe = 12 if (x // 32 + y // 32) % 2 else 0
        return (int(20 + 40 * t) + stripe, int(30 + 60 * t) + stripe, int(70 + 90 * t), 255)
    write_png(os.path.join(GFX, "background.png"), 256, 256, pixel)


def buttons():
    # Three 160 x 48 rounded buttons side by side: green, orange, blue.
    colours = [(70, 170, 90), (220, 140, 40), (60, 120, 220)]
    width, height, radius = 160, 48, 14

    def pixel(x, y):
        index, bx = divmod(x, width)
        cx = min(max(bx + 0.5, radius), width - radius)
        cy = min(max(y + 0.5, radius), height - radius)
        d = math.hypot(bx + 0.5 - cx, y + 0.5 - cy)
        a = max(0.0, min(1.0, radius - d))
        shade = 1.0 - 0.35 * y / height
        r, g, b = (int(c * shade) for c in colours[index])
        return (r, g, b, int(255 * a))
    write_png(os.path.join(GFX, "buttons.png"), width * 3, height, pixel)
    with open(os.path.join(GFX, "buttons.txt"), "w") as atlas:
        for i, name in enumerate(["play", "pause", "spin"]):
            atlas.write(f"{name} {i * width} 0 {width} {height} {width // 2} {height // 2}\n")


def creature():
    # Eight 64 x 64 frames of a pulsing, blinking ball.
    size, count = 64, 8

    def pixel(x, y):
        frame, fx = divmod(x, size)
        phase = frame / count * 2 * math.pi
        radius = 22 + 6 * math.sin(phase)
        r, g, b, a = disc(32, 32, radius, (240, 200, 60), fx, y)
        eye = math.hypot(fx + 0.5 - (32 + 8), y + 0.5 - 26) < 4 and frame != 5
        if eye and a:
            r, g, b = 30, 30, 30
        return (r, g, b, a)
    write_png(os.path.join(GFX, "creature.png"), size * count, size, pixel)
    with open(os.path.join(GFX, "creature.txt"), "w") as atlas:
        for i in range(count):
            atlas.write(f"c{i} {i * size} 0 {size} {size} {size // 2} {size // 2}\n")


if __name__ == "__main__":
    os.makedirs(GFX, exist_ok=True)
    background()
    buttons()
    creature()
