#!/usr/bin/env python3
"""Writes the pack archives of the archive tests, independently of the engine's code.

Usage: make_pack.py OUTPUT_DIR SCRAMBLE_KEY

Pack layout (all integers unsigned 32-bit little-endian): reserved word, entry count N,
N entry headers (name length, stored size, data offset, name bytes), then the data. Names are
sorted by their bytes as unsigned values. A scrambled entry is 00 0F followed by the content
with byte i combined with key[i % len(key)] by exclusive or.
"""
import os
import struct
import sys


def scramble(content, key):
    key = key.encode()
    return b"\x00\x0f" + bytes(b ^ key[i % len(key)] for i, b in enumerate(content))


def write_pack(path, entries, sort=True, reserved=0x1234ABCD, count=None, total_size=None):
    """entries: (name bytes, stored bytes) pairs, or (name, stored, dict of overrides) where
    the overrides 'size' and 'offset' replace the true values in the table."""
    entries = [e if len(e) == 3 else (e[0], e[1], {}) for e in entries]
    if sort:
        entries.sort(key=lambda e: e[0])  # bytes compare as unsigned values
    table_size = 8 + sum(12 + len(name) for name, _, _ in entries)
    table = struct.pack("<II", reserved, len(entries) if count is None else count)
    data = b""
    for name, stored, overrides in entries:
        offset = table_size + len(data)
        table += struct.pack("<III", len(name), overrides.get("size", len(stored)),
                             overrides.get("offset", offset)) + name
        data += stored
    with open(path, "wb") as out:
        out.write(table + data)
        if total_size is not None:
            out.truncate(total_size)  # sparse: no disk space for the hole


def main():
    out_dir, key = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)

    def path(name):
        return os.path.join(out_dir, name)

    numbers = bytes(range(256))
    script = b'print("from the pack")\n'
    # Byte order matters: "A" < "a", "/" < "0", and a UTF-8 name's bytes sort after ASCII.
    write_pack(path("basic.pck"), [
        (b"a.txt", b"alpha"),
        (b"A.txt", b"upper alpha"),
        (b"a/b.txt", b"in a folder"),
        (b"a0.txt", b"a zero"),
        (b"data/numbers.bin", numbers),
        (b"data/empty.txt", b""),
        (b"scripts/main.lua", scramble(script, key)),
        (b"scripts/marker_only.bin", b"\x00\x0f"),
        (b"scripts/one_zero.bin", b"\x00"),
        ("\u00e9t\u00e9.txt".encode(), b"summer"),
        (b"sounds/click.wav", b"RIFF-click"),
        (b"sounds/music/theme.ogg", b"OggS-theme"),
    ])

    write_pack(path("empty.pck"), [])

    names = [b"m.txt", b"b.txt", b"x.txt", b"c.txt", b"a.txt", b"z.txt", b"d.txt"]
    write_pack(path("unsorted.pck"), [(n, b"content of " + n) for n in names], sort=False)

    # A table with broken entries between good ones: data past the end of the file, an empty
    # name, and a size of 2 GiB (which also runs past the end).
    write_pack(path("bad_entries.pck"), [
        (b"a.txt", b"good a"),
        (b"b.txt", b"past the end", {"offset": 1 << 20}),
        (b"", b"nameless"),
        (b"c.txt", b"too big", {"size": 0x80000000}),
        (b"d.txt", b"good d"),
    ])

    # Tables that can't be read at all.
    write_pack(path("bad_count.pck"), [(b"a.txt", b"alpha")], count=1000)
    with open(path("bad_name_length.pck"), "wb") as out:
        out.write(struct.pack("<IIIII", 0, 1, 1000000, 5, 0) + b"a.txt")
    with open(path("short_header.pck"), "wb") as out:
        out.write(struct.pack("<I", 0))

    # An entry of exactly 2 GiB whose data lies inside the (sparse) file: refused all the same.
    big_offset = 4096
    write_pack(path("huge_entry.pck"), [
        (b"big.bin", b"", {"size": 0x80000000, "offset": big_offset}),
        (b"small.txt", b"small"),
    ], total_size=big_offset + 0x80000000)


if __name__ == "__main__":
    main()
