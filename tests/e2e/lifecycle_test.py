"""The script callbacks as the frame loop drives them, seen through the game's own log lines."""
import unittest

from quibgame import BASIC_CONFIG, GameTestCase

RECORDING_CALLBACKS = """
function boot() log("boot") end
function init() log("init") end
function update(dt) log(string.format("update %.4f", dt)) end
function render() log("render") end
function destroy() log("destroy") end
"""


def script_lines(log, prefixes=("boot", "init", "update", "render", "destroy", "focus")):
    return [line for line in log.splitlines() if line.split(" ")[0] in prefixes]


class LifecycleTest(GameTestCase):
    def test_callbacks_alternate_and_destroy_comes_last(self):
        self.make_game(init_lua=RECORDING_CALLBACKS)
        run = self.run_headless(frames=4, dt=0.02)
        self.assertRanCleanly(run)
        # The first pass follows the timer reset of a gained focus: its step is 1 ms.
        expected = (["boot", "init", "update 0.0010", "render"] +
                     ["update 0.0200", "render"] * 3 + ["destroy"])
        self.assertEqual(script_lines(run.log()), expected)

    def test_sys_exit_in_update_ends_without_a_further_render(self):
        self.make_game(init_lua=RECORDING_CALLBACKS + """
local updates = 0
function update(dt) updates = updates + 1 log("update") if updates == 2 then sys_exit() end end
""")
        run = self.run_headless(frames=10)
        self.assertRanCleanly(run)
        self.assertEqual(script_lines(run.log()),
                         ["boot", "init", "update", "render", "update", "destroy"])

    def test_time_steps_are_clamped_and_capped(self):
        cases = [
            # (extra config, fixed dt, frames, expected update steps)
            ("", 1.0, 3, ["update 0.0010"] + ["update 0.5000"] * 2),  # clamped to 0.5 s
            # Passes of 10 ms gather at least 1/30 s before an update: four of them. The
            # first pass measures nothing (it regains focus) and adds nothing.
            ("fps_limit = 30\n", 0.01, 10, ["update 0.0400", "update 0.0400"]),
            ("fps_limit = 30\n", 0.012, 4, ["update 0.0360"]),
        ]
        for config, dt, frames, steps in cases:
            with self.subTest(config=config, dt=dt):
                self.make_game(config=BASIC_CONFIG + config, init_lua=RECORDING_CALLBACKS)
                run = self.run_headless(frames, dt)
                self.assertRanCleanly(run)
                self.assertEqual(script_lines(run.log(), ("update",)), steps)

    def test_timer_catchup_drops_only_the_time_before_it(self):
        self.make_game(init_lua=RECORDING_CALLBACKS + """
function update(dt) log(string.format("update %.4f", dt)) timer_catchup() end
""")
        run = self.run_headless(frames=3, dt=0.02)
        self.assertRanCleanly(run)
        self.assertEqual(script_lines(run.log(), ("update",)),
                         ["update 0.0010", "update 0.0200", "update 0.0200"])

    def test_script_error_in_update_is_fatal_with_a_traceback(self):
        self.make_game(init_lua=RECORDING_CALLBACKS + """
function update(dt) local t = nil; return t.field end
""")
        run = self.run_headless(frames=3)
        self.assertNotEqual(run.returncode, 0)
        log = run.log()
        self.assertIn("LUA ERROR [2 - Runtime error],  [C source]: LuaUpdate <", log)
        self.assertIn("stack traceback:", log)
        self.assertIn("attempt to index local 't'", log)
        self.assertIn("LUA ERROR [2 - Runtime error]", run.stderr)
        # Shutdown does not run after a fatal error.
        self.assertNotIn("destroy", script_lines(log))

    def test_syntax_error_in_init_lua_names_the_file(self):
        self.make_game(init_lua="function boot( end")
        run = self.run_headless(frames=1)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn('LUA ERROR [3 - Syntax error during pre-compilation] during loading file: '
                      '"init.lua"', run.log())

    def test_missing_init_lua_is_fatal(self):
        self.make_game(init_lua=None)
        (self.game / "data").mkdir()
        run = self.run_headless(frames=1)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Storage: LoadFile - file not found: init.lua", run.stderr)

    def test_missing_required_callback_is_fatal(self):
        self.make_game(init_lua="function boot() end function init() end function update() end")
        run = self.run_headless(frames=1)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("LuaRender", run.log())
        self.assertIn("attempt to call a nil value", run.log())

    def test_log_writes_percent_signs_unchanged(self):
        self.make_game(init_lua=RECORDING_CALLBACKS + 'function boot() log("100% %s %d") end')
        run = self.run_headless(frames=1)
        self.assertRanCleanly(run)
        self.assertIn("\n100% %s %d\n", run.log())


if __name__ == "__main__":
    unittest.main()
