"""Games whose scripts ship only in archives built by quib-pack."""
import os
import subprocess
import unittest

from quibgame import BASIC_CONFIG, GameTestCase

QUIB_PACK = os.environ.get("QUIB_PACK_BINARY", "")


def callbacks(tag):
    return (f'function boot() log("boot from {tag}") end\n'
            "function init() end function update(dt) end function render() end\n")


class ArchiveGameTest(GameTestCase):
    def pack(self, command, files, archive, *options):
        """Writes files into a source folder outside the game and packs it into the game."""
        source = self.root / ("source-" + archive)
        for name, content in files.items():
            path = source / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content)
        subprocess.run([QUIB_PACK, command, *options, str(source), str(self.game / archive)],
                       check=True, capture_output=True, text=True)

    def test_scripts_load_from_a_scrambled_pack(self):
        self.make_game(init_lua=None)
        self.pack("pack", {"init.lua": callbacks("pack")}, "data.pck", "--scramble", "*.lua")
        with open(self.game / "data.pck", "rb") as archive:
            self.assertNotIn(b"boot from pack", archive.read())
        run = self.run_headless(frames=2)
        self.assertRanCleanly(run)
        log = run.log()
        self.assertIn("Storage: Adding Pack container " + str(self.game / "data.pck"), log)
        self.assertIn("\nboot from pack\n", log)

    def test_scripts_load_from_an_encrypted_zip(self):
        self.make_game(init_lua=None)
        self.pack("zip", {"init.lua": callbacks("pak")}, "data.pak")
        run = self.run_headless(frames=2)
        self.assertRanCleanly(run)
        self.assertIn("\nboot from pak\n", run.log())

    def test_search_order_of_the_default_containers(self):
        # Each container holds its own init.lua; the first in search order must answer.
        self.make_game(init_lua=None)
        self.pack("zip", {"init.lua": callbacks("data.pak")}, "data.pak")
        self.pack("zip", {"init.lua": callbacks("data_1.pak")}, "data_1.pak")
        self.assertIn("boot from data_1.pak", self.run_headless(1).log())
        self.pack("pack", {"init.lua": callbacks("data.pck")}, "data.pck")
        self.assertIn("boot from data.pck", self.run_headless(1).log())
        self.write("language.txt", "de")
        self.pack("pack", {"init.lua": callbacks("lang_de.pck")}, "lang_de.pck")
        self.pack("pack", {"init.lua": callbacks("lang_en.pck")}, "lang_en.pck")
        self.assertIn("boot from lang_de.pck", self.run_headless(1).log())
        self.write("data/init.lua", callbacks("data"))
        self.assertIn("boot from data\n", self.run_headless(1).log())

    def test_damaged_archive_is_skipped(self):
        self.make_game()
        self.write("data.pck", b"\x00\x00\x00\x00\xff\xff\xff\x7f")  # claims 2^31-1 entries
        self.write("data.pak", b"PK\x03\x04 not really")
        run = self.run_headless(1)
        self.assertRanCleanly(run)
        self.assertIn("QuibInit done", run.log())


if __name__ == "__main__":
    unittest.main()
