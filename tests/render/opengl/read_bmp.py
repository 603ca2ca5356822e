#!/usr/bin/env python3
"""Reads a 32-bit uncompressed BMP on its own (no engine code) and prints its header fields and
its pixels top row first: one line "width height bits compression", then one line per row of
hexadecimal R, G, B bytes."""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    magic, file_size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    header, width, height, planes, bits, compression, image_size = struct.unpack_from(
        "<IiiHHII", data, 14)
    if magic != b"BM" or file_size != len(data) or header != 40 or planes != 1:
        sys.exit("not a plain BMP file")
    if bits != 32 or height <= 0 or image_size != width * height * 4:
        sys.exit("not a 32-bit bottom-up BMP")
    print(width, height, bits, compression)
    for row in range(height):
        start = offset + (height - 1 - row) * width * 4
        line = bytearray()
        for x in range(width):
            b, g, r, _ = data[start + x * 4:start + x * 4 + 4]
            line += bytes((r, g, b))
        print(line.hex())


main(sys.argv[1])
