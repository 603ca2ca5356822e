#!/usr/bin/python3
"""Makes the video test clips in this folder with Debian's ffmpeg (libtheora encoder).

Pictures are written as raw Y'CbCr planes, so every clip's source values are known exactly.
The broken clips are copies of solid.ogv with one header changed; the changed page gets its
checksum recomputed, so the page itself is valid and only the header inside it is bad.
Run from anywhere: /usr/bin/python3 tests/video/data/make_video_fixtures.py
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def encode(name, width, height, frames, rate, pix_fmt="yuv420p", audio=False):
    """frames: list of (y_plane, u_plane, v_plane) byte strings."""
    raw = b"".join(y + u + v for y, u, v in frames)
    sound = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=0.4",
             "-c:a", "libvorbis", "-ac", "1"] if audio else []
    command = ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", pix_fmt,
               "-s", f"{width}x{height}", "-r", rate, "-i", "-", *sound, "-c:v", "libtheora",
               "-pix_fmt", pix_fmt, "-q:v", "10", "-g", "250",
               "-map_metadata", "-1", "-fflags", "+bitexact", "-flags", "+bitexact",
               os.path.join(HERE, name)]
    subprocess.run(command, input=raw, check=True)


def plane(width, height, value_at):
    return bytes(value_at(x, y) for y in range(height) for x in range(width))


def flat(width, height, y, u, v, chroma_w=None, chroma_h=None):
    chroma_w = chroma_w or width // 2
    chroma_h = chroma_h or height // 2
    return (bytes([y]) * (width * height), bytes([u]) * (chroma_w * chroma_h),
            bytes([v]) * (chroma_w * chroma_h))


def solid():
    # One colour per frame (Y 160 + 4 n, Cb 100, Cr 160 in frame n), 10 frames at 25 fps; the
    # same with a Vorbis track. (The encoder stores a repeated picture as an empty packet,
    # which the muxer drops, so no two frames are alike.)
    frames = [flat(32, 32, 160 + 4 * n, 100, 160) for n in range(10)]
    encode("solid.ogv", 32, 32, frames, "25")
    encode("with_audio.ogv", 32, 32, frames, "25", audio=True)


def audio_only():
    command = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=22050:duration=0.2", "-c:a", "libvorbis",
               "-ac", "1", "-map_metadata", "-1", "-fflags", "+bitexact", "-f", "ogg",
               os.path.join(HERE, "audio_only.ogv")]
    subprocess.run(command, check=True)


def pattern():
    # 64 x 64, 50 frames at 25 fps (2 s). Top half: Y 81/Cb 90/Cr 240 on the left, Y 145/
    # Cb 54/Cr 34 on the right. Bottom half: grey whose level tells the frame: 16 + 4 n.
    # The edges fall on the coder's block edges, so every region decodes to its exact values.
    frames = []
    for n in range(50):
        y = plane(64, 64, lambda x, yy: (81 if x < 32 else 145) if yy < 32 else 16 + 4 * n)
        u = plane(32, 32, lambda x, yy: (90 if x < 16 else 54) if yy < 16 else 128)
        v = plane(32, 32, lambda x, yy: (240 if x < 16 else 34) if yy < 16 else 128)
        frames.append((y, u, v))
    encode("pattern.ogv", 64, 64, frames, "25")


def alpha():
    # 64 x 32: colour (Y 41, Cb 240, Cr 110) on the left half; on the right half the alpha
    # as grey: full white (255, beyond video range, so the alpha is exactly 255) in its left
    # 16 columns, black (16) in its right 16.
    y = plane(64, 32, lambda x, yy: 41 if x < 32 else (255 if x < 48 else 16))
    u = plane(32, 16, lambda x, yy: 240 if x < 16 else 128)
    v = plane(32, 16, lambda x, yy: 110 if x < 16 else 128)
    encode("alpha.ogv", 64, 32, [(y, u, v)] * 5, "25")


def ntsc():
    # 60 frames at 30000/1001 frames a second: 2.002 s.
    frames = [flat(32, 32, 16 + 3 * n, 128, 128) for n in range(60)]
    encode("ntsc.ogv", 32, 32, frames, "30000/1001")


def full_chroma():
    # 4:4:4 and 4:2:2, 32 x 16 in quadrants: Y/Cb/Cr 100/60/200 top left and bottom right,
    # 180/100/160 top right and bottom left.
    def pick(x, yy, half_width, a, b):
        return a if (x < half_width) == (yy < 8) else b
    y = plane(32, 16, lambda x, yy: pick(x, yy, 16, 100, 180))
    for name, pix_fmt, chroma_width in (("chroma444.ogv", "yuv444p", 32),
                                        ("chroma422.ogv", "yuv422p", 16)):
        half = chroma_width // 2
        u = plane(chroma_width, 16, lambda x, yy: pick(x, yy, half, 60, 100))
        v = plane(chroma_width, 16, lambda x, yy: pick(x, yy, half, 200, 160))
        encode(name, 32, 16, [(y, u, v)], "25", pix_fmt=pix_fmt)


def window():
    # A 32 x 32 coded picture in quadrants (Y/Cb/Cr 100/60/200 top left, 180/100/160 top
    # right, 81/90/240 bottom left, 145/54/34 bottom right), then its header changed to show
    # only the 16 x 16 window at column 13, row 4 from the top (stored as 12 from the bottom).
    def pick(x, yy, size, values):
        return values[(yy >= size) * 2 + (x >= size)]
    y = plane(32, 32, lambda x, yy: pick(x, yy, 16, (100, 180, 81, 145)))
    u = plane(16, 16, lambda x, yy: pick(x, yy, 8, (60, 100, 90, 54)))
    v = plane(16, 16, lambda x, yy: pick(x, yy, 8, (200, 160, 240, 34)))
    encode("window.ogv", 32, 32, [(y, u, v)], "25")
    path = os.path.join(HERE, "window.ogv")
    with open(path, "rb") as source:
        data = bytearray(source.read())
    at = data.index(b"\x80theora")
    data[at + 14:at + 20] = (16).to_bytes(3, "big") * 2
    data[at + 20:at + 22] = bytes([13, 12])
    reseal(data, at)
    with open(path, "wb") as out:
        out.write(data)


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else (crc << 1)
            crc &= 0xFFFFFFFF
    return crc


def page_start(data, offset):
    return data.rindex(b"OggS", 0, offset)


def reseal(data, offset):
    """Recomputes the checksum of the page holding byte offset."""
    start = page_start(data, offset)
    segments = data[start + 26]
    length = 27 + segments + sum(data[start + 27:start + 27 + segments])
    page = bytearray(data[start:start + length])
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", ogg_crc(page))
    data[start:start + length] = page


def broken():
    with open(os.path.join(HERE, "solid.ogv"), "rb") as source:
        original = source.read()
    # The setup header's signature spoilt: the Theora stream's headers cannot be parsed.
    data = bytearray(original)
    at = data.index(b"\x82theora")
    data[at + 6] = ord("X")
    reseal(data, at)
    with open(os.path.join(HERE, "bad_setup.ogv"), "wb") as out:
        out.write(data)
    # The identification header asks for a 4096 x 4096 picture.
    data = bytearray(original)
    at = data.index(b"\x80theora")
    data[at + 10:at + 14] = struct.pack(">HH", 256, 256)
    data[at + 14:at + 20] = (4096).to_bytes(3, "big") * 2
    data[at + 20:at + 22] = b"\0\0"
    reseal(data, at)
    with open(os.path.join(HERE, "huge.ogv"), "wb") as out:
        out.write(data)
    # The file ends inside the headers.
    with open(os.path.join(HERE, "truncated.ogv"), "wb") as out:
        out.write(original[:200])
    # No Ogg page at all.
    with open(os.path.join(HERE, "not_video.ogv"), "wb") as out:
        out.write(b"this is not an ogg file\n" * 10)
    # The Vorbis setup header's signature spoilt in the clip with sound.
    with open(os.path.join(HERE, "with_audio.ogv"), "rb") as source:
        data = bytearray(source.read())
    at = data.index(b"\x05vorbis")
    data[at + 6] = ord("X")
    reseal(data, at)
    with open(os.path.join(HERE, "bad_vorbis.ogv"), "wb") as out:
        out.write(data)


if __name__ == "__main__":
    solid()
    audio_only()
    pattern()
    alpha()
    ntsc()
    full_chroma()
    window()
    broken()
