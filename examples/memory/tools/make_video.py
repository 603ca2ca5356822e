#!/usr/bin/python3
"""Makes the intro video of the memory game, video/intro.ogv: 2 seconds at 15 frames per
second, 192 x 112 pixels, cards turning over on a dark table. The frames are drawn with Pillow
and encoded with libtheora and libogg (build dependencies of the engine) through ctypes, so no
other encoder is needed. The result is small and committed; run this again after changing it:

    /usr/bin/python3 examples/memory/tools/make_video.py
"""
import ctypes
import math
from pathlib import Path

from PIL import Image, ImageDraw

OUTPUT = Path(__file__).resolve().parents[1] / "video" / "intro.ogv"
WIDTH, HEIGHT, FPS, FRAMES = 192, 112, 15, 30
COLOURS = [(230, 80, 70), (250, 180, 40), (80, 190, 90), (70, 140, 235)]

# The encoder library uses the info and comment functions of the decoder library.
theora_common = ctypes.CDLL("libtheoradec.so.1", mode=ctypes.RTLD_GLOBAL)
theora = ctypes.CDLL("libtheoraenc.so.1")
ogg = ctypes.CDLL("libogg.so.0")


class ThInfo(ctypes.Structure):
    _fields_ = [("version_major", ctypes.c_ubyte), ("version_minor", ctypes.c_ubyte),
                ("version_subminor", ctypes.c_ubyte),
                ("frame_width", ctypes.c_uint32), ("frame_height", ctypes.c_uint32),
                ("pic_width", ctypes.c_uint32), ("pic_height", ctypes.c_uint32),
                ("pic_x", ctypes.c_uint32), ("pic_y", ctypes.c_uint32),
                ("fps_numerator", ctypes.c_uint32), ("fps_denominator", ctypes.c_uint32),
                ("aspect_numerator", ctypes.c_uint32), ("aspect_denominator", ctypes.c_uint32),
                ("colorspace", ctypes.c_int), ("pixel_fmt", ctypes.c_int),
                ("target_bitrate", ctypes.c_int), ("quality", ctypes.c_int),
                ("keyframe_granule_shift", ctypes.c_int)]


class ThComment(ctypes.Structure):
    _fields_ = [("user_comments", ctypes.POINTER(ctypes.c_char_p)),
                ("comment_lengths", ctypes.POINTER(ctypes.c_int)),
                ("comments", ctypes.c_int), ("vendor", ctypes.c_char_p)]


class ThImgPlane(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("stride", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte))]


class OggPacket(ctypes.Structure):
    _fields_ = [("packet", ctypes.POINTER(ctypes.c_ubyte)), ("bytes", ctypes.c_long),
                ("b_o_s", ctypes.c_long), ("e_o_s", ctypes.c_long),
                ("granulepos", ctypes.c_int64), ("packetno", ctypes.c_int64)]


class OggPage(ctypes.Structure):
    _fields_ = [("header", ctypes.POINTER(ctypes.c_ubyte)), ("header_len", ctypes.c_long),
                ("body", ctypes.POINTER(ctypes.c_ubyte)), ("body_len", ctypes.c_long)]


theora.th_encode_alloc.restype = ctypes.c_void_p
theora.th_encode_alloc.argtypes = [ctypes.POINTER(ThInfo)]
theora.th_encode_flushheader.argtypes = [ctypes.c_void_p, ctypes.POINTER(ThComment),
                                         ctypes.POINTER(OggPacket)]
theora.th_encode_ycbcr_in.argtypes = [ctypes.c_void_p, ThImgPlane * 3]
theora.th_encode_packetout.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                       ctypes.POINTER(OggPacket)]
theora.th_encode_free.argtypes = [ctypes.c_void_p]


def frame(n):
    """One picture: four cards in a row, each turning over in its turn."""
    picture = Image.new("RGB", (WIDTH, HEIGHT), (16, 24, 40))
    draw = ImageDraw.Draw(picture)
    for k in range(4):
        t = min(1.0, max(0.0, (n / FPS - 0.3 * k) / 0.6))
        width = 36 * abs(math.cos(math.pi * t))
        cx, cy = 30 + k * 44, HEIGHT // 2
        face_up = t > 0.5
        fill = (250, 248, 240) if face_up else (40, 70, 140)
        draw.rounded_rectangle((cx - width / 2, cy - 26, cx + width / 2, cy + 26), radius=5,
                               fill=fill, outline=(230, 230, 255))
        if face_up and width > 12:
            r = width / 2 - 6
            draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=COLOURS[k])
    return picture


def planes(picture):
    """Y'CbCr 4:2:0 planes in video range (ITU-R BT.601)."""
    pixels = picture.load()
    y = bytearray(WIDTH * HEIGHT)
    cb = bytearray(WIDTH * HEIGHT // 4)
    cr = bytearray(WIDTH * HEIGHT // 4)
    for row in range(HEIGHT):
        for column in range(WIDTH):
            r, g, b = pixels[column, row]
            y[row * WIDTH + column] = round(16 + 0.257 * r + 0.504 * g + 0.098 * b)
    for row in range(HEIGHT // 2):
        for column in range(WIDTH // 2):
            block = [pixels[2 * column + dx, 2 * row + dy] for dx in (0, 1) for dy in (0, 1)]
            r, g, b = (sum(p[c] for p in block) / 4 for c in range(3))
            cb[row * WIDTH // 2 + column] = round(128 - 0.148 * r - 0.291 * g + 0.439 * b)
            cr[row * WIDTH // 2 + column] = round(128 + 0.439 * r - 0.368 * g - 0.071 * b)
    return y, cb, cr


def main():
    info = ThInfo()
    theora_common.th_info_init(ctypes.byref(info))
    info.frame_width, info.frame_height = WIDTH, HEIGHT
    info.pic_width, info.pic_height = WIDTH, HEIGHT
    info.fps_numerator, info.fps_denominator = FPS, 1
    info.aspect_numerator = info.aspect_denominator = 1
    info.pixel_fmt = 0  # 4:2:0
    info.quality = 40
    encoder = theora.th_encode_alloc(ctypes.byref(info))
    stream = ctypes.create_string_buffer(4096)  # ogg_stream_state, opaque here
    ogg.ogg_stream_init(stream, 1)
    comment = ThComment()
    theora_common.th_comment_init(ctypes.byref(comment))
    packet, page = OggPacket(), OggPage()
    out = bytearray()

    def drain(flush):
        while (ogg.ogg_stream_flush if flush else ogg.ogg_stream_pageout)(
                stream, ctypes.byref(page)) > 0:
            out.extend(ctypes.string_at(page.header, page.header_len))
            out.extend(ctypes.string_at(page.body, page.body_len))

    while theora.th_encode_flushheader(encoder, ctypes.byref(comment), ctypes.byref(packet)) > 0:
        ogg.ogg_stream_packetin(stream, ctypes.byref(packet))
        if packet.b_o_s:
            drain(True)  # the first header alone on the first page
    drain(True)
    for n in range(FRAMES):
        buffers = [(ctypes.c_ubyte * len(p)).from_buffer(p) for p in planes(frame(n))]
        image = (ThImgPlane * 3)(ThImgPlane(WIDTH, HEIGHT, WIDTH, buffers[0]),
                                 ThImgPlane(WIDTH // 2, HEIGHT // 2, WIDTH // 2, buffers[1]),
                                 ThImgPlane(WIDTH // 2, HEIGHT // 2, WIDTH // 2, buffers[2]))
        if theora.th_encode_ycbcr_in(encoder, image) != 0:
            raise SystemExit("the encoder refused a frame")
        while theora.th_encode_packetout(encoder, int(n == FRAMES - 1),
                                         ctypes.byref(packet)) > 0:
            ogg.ogg_stream_packetin(stream, ctypes.byref(packet))
            drain(False)
    drain(True)
    theora.th_encode_free(encoder)
    ogg.ogg_stream_clear(stream)
    OUTPUT.parent.mkdir(exist_ok=True)
    OUTPUT.write_bytes(bytes(out))


if __name__ == "__main__":
    main()
