#!/bin/sh
# Makes the ZIP fixtures of the archive tests with Info-ZIP zip (and python3's zipfile for the
# two archives with unsafe names, which zip refuses to write). The archives are committed;
# run this script from anywhere to remake them. Encrypted entries use the test password
# below, which the tests pass to the ZIP container directly.
set -eu

PASSWORD=FixturePass123
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export TZ=UTC

cd "$WORK"
mkdir -p data sounds/music
printf 'Hello, archive!\n' > hello.txt
printf 'first in the directory\n' > b.txt
printf 'second in the directory\n' > a.txt
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)))' > data/numbers.bin
: > data/empty.txt
# Begins with the scramble marker: a ZIP container hands it back as stored.
printf '\000\017AB' > data/marker.bin
python3 -c '
import sys
lines = ["line %04d of a text that deflates well\n" % i for i in range(200)]
sys.stdout.write("".join(lines))' > long.txt
printf 'secret text\n' > secret.txt
printf 'plain text\n' > plain.txt
printf 'RIFF-click' > sounds/click.wav
printf 'OggS-theme' > sounds/music/theme.ogg
touch -t 202001010000 hello.txt b.txt a.txt data data/* long.txt secret.txt plain.txt \
  sounds sounds/music sounds/click.wav sounds/music/theme.ogg

FILES="hello.txt b.txt a.txt data/numbers.bin data/empty.txt data/marker.bin long.txt"

# Stored (-0) and deflated (-9), no password. -X leaves out owner and time extras, -D the
# directory entries; entries keep the order given here.
zip -q -X -D -0 stored.zip $FILES
zip -q -X -D -9 deflated.zip $FILES
# Every entry encrypted.
zip -q -X -D -9 -P "$PASSWORD" encrypted.zip $FILES
# Encrypted and plain entries in one archive.
zip -q -X -D -9 -P "$PASSWORD" mixed.zip secret.txt long.txt
zip -q -X -D -9 mixed.zip plain.txt hello.txt
# Directory entries ("sounds/") as zip writes them without -D.
zip -q -X dirs.zip sounds/ sounds/click.wav sounds/music/ sounds/music/theme.ogg hello.txt

# Corrupt copies: one byte of an entry's data changed, its header and CRC left as they were.
flip() { # archive text-to-find offset-within-it new-archive
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(sys.argv[2].encode()) + int(sys.argv[3])
data[at] ^= 0x20
open(sys.argv[4], "wb").write(data)
PY
}
# Stored: the text changes case, only the CRC tells.
flip stored.zip 'Hello, archive!' 0 corrupt_stored.zip
# Deflated: a byte in the middle of long.txt's compressed data.
python3 - deflated.zip corrupt_deflated.zip <<'PY'
import sys, zipfile
data = bytearray(open(sys.argv[1], "rb").read())
info = zipfile.ZipFile(sys.argv[1]).getinfo("long.txt")
name_end = info.header_offset + 30 + len(info.filename)
extra = int.from_bytes(data[info.header_offset + 28:info.header_offset + 30], "little")
start = name_end + extra
data[start + info.compress_size // 2] ^= 0x55
open(sys.argv[2], "wb").write(data)
PY
# Encrypted: one byte of hello.txt's encrypted data (past the 12-byte encryption header).
python3 - encrypted.zip corrupt_encrypted.zip <<'PY'
import sys, zipfile
data = bytearray(open(sys.argv[1], "rb").read())
info = zipfile.ZipFile(sys.argv[1]).getinfo("hello.txt")
extra = int.from_bytes(data[info.header_offset + 28:info.header_offset + 30], "little")
start = info.header_offset + 30 + len(info.filename) + extra
data[start + 12 + 2] ^= 0x01
open(sys.argv[2], "wb").write(data)
PY

# Unsafe names for the unpacking tool, which must refuse them.
python3 - <<'PY'
import zipfile
for archive, name in (("dotdot.zip", "../escaped.txt"), ("absolute.zip", "/tmp/escaped.txt")):
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("fine.txt", "fine\n")
        z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), "escaped\n")
PY

for archive in stored deflated encrypted mixed dirs corrupt_stored corrupt_deflated \
               corrupt_encrypted dotdot absolute; do
  cp "$archive.zip" "$HERE/zip_$archive.zip"
done
