"""quib-pack.exe under Wine: packs and ZIP archives made from a folder unpack to the same
files, and unpacking never writes outside the target folder: names that leave it (on
Windows also through drive letters, streams, trailing dots or device names) and a link or
junction already in the target are refused before anything is written.

Run by scripts/test-windows: QUIB_WINE_PACK names quib-pack.exe, Wine's prefix and display
are set.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "storage" / "archives"))
from make_pack import write_pack  # noqa: E402

PACK = os.environ.get("QUIB_WINE_PACK", "")


class QuibPackWineTest(unittest.TestCase):
    def setUp(self):
        if not PACK or not os.path.exists(PACK):
            self.fail("QUIB_WINE_PACK must name quib-pack.exe")
        self.dir = Path(tempfile.mkdtemp(prefix="quib-pack-wine-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def tool(self, *args):
        # Output through a file: Wine's own processes may keep a pipe open after the tool ends.
        with open(self.dir / "output.txt", "w+b") as output:
            status = subprocess.run(["wine", PACK, *args], cwd=self.dir, stdout=output,
                                    stderr=subprocess.STDOUT, timeout=120).returncode
            output.seek(0)
            return status, output.read().decode(errors="replace").replace("\r", "")

    def write(self, relative, content):
        path = self.dir / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)

    def files_under(self, folder):
        root = self.dir / folder
        return {p.relative_to(root).as_posix(): p.read_bytes()
                for p in sorted(root.rglob("*")) if p.is_file()}

    def test_pack_and_zip_unpack_to_the_same_files(self):
        content = {"readme.txt": b"top\r\nline\n", "gfx/sprites/hero.png": bytes(range(256)),
                   "scripts/main.lua": b"print('x')\n", "empty.bin": b""}
        for name, data in content.items():
            self.write(f"source/{name}", data)
        for command, archive in (("pack", "game.pck"), ("zip", "game.pak")):
            with self.subTest(command=command):
                status, output = self.tool(command, "source", archive)
                self.assertEqual(status, 0, output)
                status, output = self.tool("list", archive)
                self.assertEqual(status, 0, output)
                self.assertIn("gfx/sprites/hero.png", output)
                status, output = self.tool("extract", archive, f"out-{command}")
                self.assertEqual(status, 0, output)
                self.assertEqual(self.files_under(f"out-{command}"), content)
                self.assertEqual(list(self.dir.glob(".out-*")), [], "no staging folder left")

    def test_names_that_leave_the_target_or_mean_something_else_are_refused(self):
        names = ["../escaped.txt", "sub/../../escaped.txt", "C:escaped.txt",
                 "fine.txt:stream", "sub/aux.txt", "sub/COM1", "trailing./x.txt",
                 "dots../x.txt", "space /x.txt", "what?.txt"]
        for name in names:
            with self.subTest(name=name):
                write_pack(self.dir / "evil.pck", [(name.encode(), b"evil"), (b"fine.txt", b"fine")])
                status, output = self.tool("extract", "evil.pck", "sandbox/target")
                self.assertEqual(status, 1, output)
                self.assertIn("could land outside the target directory", output)
                self.assertFalse((self.dir / "sandbox/target").exists(), "nothing is written")
                self.assertEqual([p.name for p in self.dir.rglob("*escaped*")], [])

    def test_a_link_in_the_target_is_refused_and_nothing_written(self):
        self.write("source/linked/x.txt", b"inside")
        self.write("source/a.txt", b"a")
        self.assertEqual(self.tool("pack", "source", "linked.pck")[0], 0)
        (self.dir / "outside").mkdir()
        (self.dir / "target").mkdir()
        # Wine shows a Unix link as a reparse point, as Windows shows its links and junctions.
        (self.dir / "target/linked").symlink_to(self.dir / "outside", target_is_directory=True)
        status, output = self.tool("extract", "linked.pck", "target")
        self.assertEqual(status, 1, output)
        self.assertIn("is a symbolic link or junction", output)
        self.assertEqual(list((self.dir / "outside").iterdir()), [])
        self.assertFalse((self.dir / "target/a.txt").exists())


if __name__ == "__main__":
    unittest.main()
