"""Start-up, configuration, storage mounting and shutdown of the whole engine."""
import fcntl
import os
import unittest

from quibgame import BASIC_CONFIG, GameTestCase


class StartupTest(GameTestCase):
    def test_version_prints_and_does_not_start(self):
        self.make_game()
        run = self.run_quib("version")
        self.assertRanCleanly(run)
        self.assertIn("Quib Engine Version: 3.X\n", run.stdout)
        self.assertIn("Build date: ", run.stdout)
        self.assertIn("Revision id: ", run.stdout)
        self.assertFalse((self.game / "user").exists())
        self.assertEqual(os.listdir(self.env["XDG_DATA_HOME"]), [])

    def test_headless_run_writes_the_log(self):
        self.make_game()
        run = self.run_headless(frames=5, dt=0.02)
        self.assertRanCleanly(run)
        log = run.log()
        self.assertTrue(log.startswith("Quib engine version: 3.X ("), log[:200])
        self.assertIn("\nPlatform: win32\n", log)
        self.assertIn("\nQuibInit done\n", log)
        self.assertIn("Storage: Writable container at " + str(self.game / "user") + "/", log)

    def test_missing_config_is_fatal(self):
        self.make_game(config=None)
        run = self.run_headless()
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Can't load config file (config.cfg).", run.stderr)
        self.assertFalse((self.game / "user").exists())

    def test_config_argument_selects_another_file(self):
        self.make_game(config=None)
        self.write("game.cfg", 'create_log = true portable = true portable_directory = "saves"')
        run = self.run_headless(1, 0.02, "Config=game.cfg")
        self.assertRanCleanly(run)
        self.assertIn("QuibInit done", run.file("saves/log.txt"))

    def test_writable_directory_under_the_user_data_root(self):
        self.make_game(config='create_log = true product_author = "Acme" product_name = "Rocket"')
        run = self.run_headless(1)
        self.assertRanCleanly(run)
        folder = os.path.join(self.env["XDG_DATA_HOME"], "Acme", "Rocket")
        self.assertTrue(os.path.isdir(folder))
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        with open(os.path.join(folder, "log.txt")) as log:
            self.assertIn("QuibInit done", log.read())

    def test_log_is_new_on_every_start(self):
        self.make_game()
        self.assertRanCleanly(self.run_headless(1))
        self.assertRanCleanly(self.run_headless(1))
        self.assertEqual(self.run_headless(1).log().count("QuibInit done"), 1)

    def test_language_falls_back_to_english(self):
        self.make_game()
        self.write("language.txt", "de\r\n")
        (self.game / "lang" / "en").mkdir(parents=True)
        run = self.run_headless(1)
        self.assertRanCleanly(run)
        log = run.log()
        self.assertIn("Can't find directory " + str(self.game / "lang/de"), log)
        self.assertIn("Adding FILE container " + str(self.game / "lang/en") + "/", log)

    def test_custom_data_sources_replace_the_default_containers(self):
        self.make_game(config=BASIC_CONFIG + "custom_data_sources = [ a b ]\n", init_lua=None)
        self.write("a/init.lua", "function boot() end function init() end "
                                 "function update() end function render() end")
        (self.game / "b").mkdir()
        self.write("data.pak", b"not an archive")
        run = self.run_headless(1)
        self.assertRanCleanly(run)
        mounted = [line.split("Adding FILE container ")[1] for line in run.log().splitlines()
                   if "Adding FILE container" in line]
        # The writable container is mounted before the log opens, so only these two show.
        self.assertEqual(mounted, [str(self.game / d) + "/" for d in ("a", "b")])
        self.assertNotIn("data.pak", run.log())

    def test_second_instance_ends_quietly(self):
        self.make_game()
        lock_path = os.path.join(self.env["XDG_RUNTIME_DIR"], "Quib_Engine.lock")
        with open(lock_path, "w") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            run = self.run_headless(1)
        self.assertRanCleanly(run)
        self.assertFalse((self.game / "user" / "log.txt").exists())


if __name__ == "__main__":
    unittest.main()
