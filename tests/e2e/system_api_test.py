"""The system functions and information tables, checked by a headless game's own Lua code.

The game logs one line per check: "CHECK ok <name>" or "CHECK FAIL <name>: <detail>". Each test
asserts that every check it expects passed and that none failed.
"""
import re
import unittest

from quibgame import BASIC_CONFIG, GameTestCase

CHECK_HELPERS = r"""
function check(name, ok, detail)
  if ok then log("CHECK ok " .. name)
  else log("CHECK FAIL " .. name .. ": " .. tostring(detail)) end
end
function expect_eq(name, got, want)
  check(name, got == want, "got " .. tostring(got) .. ", want " .. tostring(want))
end
function expect_error(name, want, f, ...)
  local ok, message = pcall(f, ...)
  check(name, not ok and message == want, "got " .. tostring(ok) .. " " .. tostring(message))
end
function count_keys(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
-- Each game defines the callbacks it checks in.
function boot() end
function init() end
function update(dt) end
function render() end
"""


class SystemApiTestCase(GameTestCase):
    def run_checks(self, game_lua, frames=3, dt=0.02, *extra):
        self.make_game(init_lua=CHECK_HELPERS + game_lua)
        run = self.run_headless(frames, dt, *extra)
        self.assertRanCleanly(run)
        log = run.log()
        failed = [line for line in log.splitlines() if line.startswith("CHECK FAIL")]
        self.assertEqual(failed, [])
        return run, re.findall(r"^CHECK ok (\S+)", log, re.M)

    def assertChecksPassed(self, passed, expected):
        self.assertEqual(sorted(set(expected) - set(passed)), [], "checks that did not run")


class InformationTablesTest(SystemApiTestCase):
    def test_quib_table_globals_and_touchpad(self):
        _, passed = self.run_checks(r"""
function boot()
  expect_eq("platform", quib.platform, "win32")
  expect_eq("build_version", quib.build_version, "3.X")
  check("build_date", type(quib.build_date) == "string" and #quib.build_date > 0)
  expect_eq("retina_display", quib.retina_display, false)
  expect_eq("app_build", quib.app_build, 0)
  expect_eq("app_date", quib.app_date, "0000-00-00")
  expect_eq("project_code", quib.project_code, "quib")
  expect_eq("language", quib.language, "en")
  expect_eq("app_name", quib.app_name, "Quib Engine")
  expect_eq("dev_mode", dev_mode, false)
  -- The table holds its listed fields only; the statistics come with the first render.
  expect_eq("quib_field_count", count_keys(quib), 9)
  expect_statistics("boot", "nil")
  expect_eq("mouse_is_table", type(mouse), "table")
  expect_eq("app_active", app_active(), true)
end
function init() expect_statistics("init", "nil") end
local updates, renders = 0, 0
function update(dt)
  updates = updates + 1
  expect_eq("touchpad_pinching", touchpad.is_pinching, false)
  expect_eq("touchpad_double_tap", touchpad.was_double_tap, false)
  expect_eq("touchpad_pinch_points", touchpad.pinch_x1, nil)
  expect_statistics("update" .. updates, updates == 1 and "nil" or "number")
end
function render()
  renders = renders + 1
  expect_statistics("render" .. renders, renders == 1 and "nil" or "number")
end
function destroy() expect_statistics("destroy", "number") end
function expect_statistics(when, kind)
  for _, field in ipairs({"allocated_textures_count", "allocated_textures_size",
                          "drawn_polys_count", "drawn_polys_size", "drawn_call_count"}) do
    expect_eq("statistics_" .. when .. "_" .. field, type(quib[field]), kind)
  end
end
""", frames=2)
        statistics = [f"statistics_{when}_drawn_call_count"
                      for when in ("boot", "init", "update1", "render1", "update2", "render2",
                                   "destroy")]
        self.assertChecksPassed(passed, [
            "platform", "build_version", "build_date", "retina_display", "app_build",
            "app_date", "project_code", "language", "app_name", "dev_mode", "quib_field_count",
            "mouse_is_table", "app_active",
            "touchpad_pinching", "touchpad_double_tap", "touchpad_pinch_points"] + statistics)


class TimerTest(SystemApiTestCase):
    def test_timer_functions_follow_the_fixed_step(self):
        # 70 passes of 20 ms: more than one second, so the once-a-second rate is taken too.
        _, passed = self.run_checks(r"""
local frame, last_time, last_systime = 0, nil, nil
function update(dt)
  frame = frame + 1
  local now, sys = timer_time(), timer_systime()
  if last_time then
    check("timer_time_step", math.abs(now - last_time - 0.02) < 1e-9, now - last_time)
    check("timer_systime_step", math.abs(sys - last_systime - 0.02) < 1e-9, sys - last_systime)
  end
  last_time, last_systime = now, sys
  if frame == 70 then
    local fps, per_second = timer_fps(), timer_fps(true)
    check("timer_fps", fps == math.floor(fps) and math.abs(fps - 50) <= 1, fps)
    check("timer_fps_per_second", per_second == math.floor(per_second) and
          math.abs(per_second - 50) <= 1, per_second)
    check("timer_fps_other_flag_values", timer_fps(1) == fps and timer_fps(false) == fps)
  end
end
""", frames=70, dt=0.02)
        self.assertChecksPassed(passed, [
            "timer_time_step", "timer_systime_step", "timer_fps",
            "timer_fps_per_second", "timer_fps_other_flag_values"])


FILE_CHECKS = r"""
function boot()
  -- Round trip of binary data in the writable directory.
  local data = "a\0b\255\r\n" .. string.rep("x", 1000)
  expect_eq("save_returns_true", file_save("saves/slot1.dat", data), true)
  expect_eq("load_round_trip", file_load("saves/slot1.dat"), data)
  expect_eq("save_replaces", file_save("saves/slot1.dat", "short"), true)
  expect_eq("load_replaced", file_load("saves/slot1.dat"), "short")
  expect_eq("save_number", file_save("number.txt", 42), true)
  expect_eq("load_number", file_load("number.txt"), "42")
  expect_eq("save_scrambled", file_save("secret.dat", "hidden text", true), true)
  expect_eq("load_scrambled", file_load("secret.dat"), "hidden text")

  -- Errors to the script.
  expect_error("load_missing", "Can't find file missing.txt!", file_load, "missing.txt")
  expect_error("load_no_name", "Can't open - file name is empty!", file_load, {})
  expect_error("save_no_name", "Can't save - file name is empty!", file_save, nil, "x")
  file_save("keep.txt", "precious")
  local ok = pcall(file_save, "keep.txt", {})
  check("save_table_refused", not ok)
  pcall(file_save, "keep.txt")
  expect_eq("save_refusal_keeps_file", file_load("keep.txt"), "precious")

  -- Nothing leads out of the containers; the refusal is a result, not the end of the game.
  local saved, reason = file_save("../escaped.txt", "out")
  check("confined_save", saved == false and type(reason) == "string", reason)
  expect_error("confined_load", "Can't find file ../config.cfg!", file_load, "../config.cfg")
  expect_eq("confined_exists", file_exists("../config.cfg"), false)
  expect_eq("confined_create_directory", file_create_directory("../escaped_dir"), false)
  expect_eq("confined_rename", file_rename("keep.txt", "../renamed.txt"), false)
  expect_eq("confined_remove", file_remove("../*"), 0)
  expect_eq("confined_remove_directory", file_remove_directory("..", true), false)
  expect_eq("confined_search", count_keys(file_search("../*")), 0)

  -- Directories, search, rename and remove.
  expect_eq("create_directory", file_create_directory("saves/old"), true)
  expect_eq("exists_file", file_exists("saves/slot1.dat"), true)
  expect_eq("exists_directory", file_exists("saves/old"), true)
  expect_eq("exists_directory_refused", file_exists("saves/old", true, false), false)
  expect_eq("exists_file_refused", file_exists("saves/slot1.dat", false, true), false)
  expect_eq("exists_missing", file_exists("saves/none.dat"), false)
  file_save("saves/a.tmp", "123")
  file_save("saves/b.tmp", "")
  local found = file_search("saves/*")
  check("search_sizes", found["slot1.dat"] == 5 and found["a.tmp"] == 3 and
        found["b.tmp"] == 0 and found["old"] == -1 and count_keys(found) == 4,
        tostring(found["slot1.dat"]) .. " " .. tostring(found["old"]))
  local files = file_search("saves/*.tmp", true, false, true)
  check("search_with_path", files["saves/a.tmp"] == 3 and files["saves/b.tmp"] == 0 and
        count_keys(files) == 2)
  expect_eq("search_directories_only", count_keys(file_search("saves/*", false, true)), 1)
  expect_eq("search_nothing", count_keys(file_search("nothing*")), 0)
  expect_eq("rename", file_rename("saves/a.tmp", "saves/c.tmp"), true)
  expect_eq("rename_onto_existing", file_rename("saves/c.tmp", "saves/b.tmp"), false)
  expect_eq("remove_pattern", file_remove("saves/*.tmp"), 2)
  expect_eq("remove_directory_not_empty", file_remove_directory("saves"), false)
  expect_eq("remove_directory_recursive", file_remove_directory("saves", true), true)
  expect_eq("removed", file_exists("saves"), false)
  expect_eq("create_directory_not_string", file_create_directory({}), false)

  -- Scripts and string tables from the data folder.
  expect_eq("load_lua", file_load_lua("extra.lua"), true)
  expect_eq("load_lua_ran", extra_loaded, "yes")
  texts = {}
  file_load_strings("texts", "strings/en.txt")
  expect_eq("strings_plain", texts.title, "Quib's Quest")
  expect_eq("strings_escape", texts.two_lines, "first\nsecond")
  expect_eq("strings_block", texts.story, "Once upon a time\n  there was a @ sign\nThe end")
  expect_eq("strings_after_block", texts.after, "still read")
  expect_eq("strings_repeated_key", texts.repeated, "second")
  expect_eq("strings_count", count_keys(texts), 5)
  expect_error("strings_not_a_table", "file_load_strings: the global 'nothing' is not a table",
               file_load_strings, "nothing", "strings/en.txt")
end
"""

STRINGS_FILE = ("\ufeff# The game's English texts\n"
                "title = Quib's Quest   \n"
                "\n"
                "two_lines = first\\nsecond\\n\n"
                "story = @@Once upon a time\n"
                "  there was a @ sign\n"
                "The end@@ ignored after the block\n"
                "   after=still read\n"
                "repeated = first\n"
                "lonely_key\n"
                "repeated = second\n")


class FileFunctionsTest(SystemApiTestCase):
    def test_files_round_trip_and_stay_inside_their_containers(self):
        self.write("data/extra.lua", 'extra_loaded = "yes"\n')
        self.write("data/strings/en.txt", STRINGS_FILE.encode("utf-8"))
        run, passed = self.run_checks(FILE_CHECKS, frames=1)
        expected = re.findall(r'(?:expect_eq|expect_error|check)\("(\w+)"', FILE_CHECKS)
        self.assertGreater(len(expected), 40)
        self.assertChecksPassed(passed, expected)
        # What the game saw is what is on the disk, and nothing was written outside.
        self.assertEqual((self.game / "user/number.txt").read_bytes(), b"42")
        self.assertEqual((self.game / "user/secret.dat").read_bytes()[:2], b"\x00\x0f")
        self.assertNotIn(b"hidden", (self.game / "user/secret.dat").read_bytes())
        self.assertEqual((self.game / "user/keep.txt").read_bytes(), b"precious")
        for outside in ("escaped.txt", "renamed.txt", "escaped_dir"):
            self.assertFalse((self.game / outside).exists(), outside)
        self.assertTrue((self.game / "config.cfg").exists())


class MessageFunctionsTest(SystemApiTestCase):
    def test_log_writes_percent_signs_unchanged(self):
        self.make_game(init_lua=CHECK_HELPERS + r"""
function boot() log("%s %d 100%") log(12.5) end
""")
        run = self.run_headless(1)
        self.assertRanCleanly(run)
        lines = run.log().splitlines()
        self.assertIn("%s %d 100%", lines)
        self.assertIn("12.5", lines)

    def test_print_never_reaches_the_log_and_goes_to_stderr_in_developer_mode(self):
        for dev_mode in (False, True):
            with self.subTest(dev_mode=dev_mode):
                self.make_game(config=BASIC_CONFIG + f"dev_mode = {str(dev_mode).lower()}\n",
                               init_lua=CHECK_HELPERS + r"""
function boot() print("printed %d\n\nsecond line\n") print(7) print(nil) log("logged") end
""")
                run = self.run_headless(1)
                self.assertRanCleanly(run)
                log_lines = run.log().splitlines()
                self.assertIn("logged", log_lines)
                for printed in ("printed %d", "second line", "7"):
                    self.assertNotIn(printed, log_lines)
                stderr_lines = run.stderr.splitlines()
                self.assertIn("logged", stderr_lines)  # the log's own echo
                # Each line of the text on its own, empty lines dropped, in developer mode only.
                printed = [line for line in stderr_lines
                           if line in ("printed %d", "second line", "7", "")]
                self.assertEqual(printed, ["printed %d", "second line", "7"] if dev_mode else [])

    MSG_GAME = r"""
local frame = 0
function update(dt)
  frame = frame + 1
  log("update " .. frame)
  if frame == 2 then
    msg("first box", 7)
    msg("second box", 7)
    msg("other id", 8)
    msg("plain box")
    msg("negative id", -3)
  end
end
function destroy() log("destroy") end
"""

    def run_msg_game(self, answers):
        self.make_game(init_lua=CHECK_HELPERS + self.MSG_GAME)
        if answers is not None:
            self.env["QUIB_MESSAGE_BOX_ANSWERS"] = answers
        run = self.run_headless(5)
        self.assertRanCleanly(run)
        return run

    def test_msg_answered_ignore_is_not_shown_again(self):
        run = self.run_msg_game("ignore")
        self.assertIn("[QUIB message [7]] first box", run.stderr)
        self.assertNotIn("second box", run.stderr)
        # Another id still shows its box; boxes without a positive id only have OK.
        self.assertIn("[QUIB message [8]] other id", run.stderr)
        self.assertIn("[QUIB message] plain box", run.stderr)
        self.assertIn("[QUIB message] negative id", run.stderr)
        self.assertIn("Message box [QUIB message [7]]: first box", run.log())
        self.assertIn("update 5", run.log())

    def test_msg_default_answer_retry_shows_the_box_again(self):
        run = self.run_msg_game(None)
        self.assertIn("[QUIB message [7]] first box", run.stderr)
        self.assertIn("[QUIB message [7]] second box", run.stderr)
        self.assertIn("answered Retry", run.log())

    def test_msg_answered_abort_closes_the_window(self):
        run = self.run_msg_game("abort,retry")
        self.assertNotIn("second box", run.stderr)
        self.assertIn("[QUIB message [8]] other id", run.stderr)
        log = run.log()
        # The close message ends the game at the next pass, with a normal shutdown.
        self.assertIn("destroy", log)
        self.assertNotIn("update 4", log)


INPUT_FILE = """\
# pass  event
2 key_down a
2 move 100 50
3 down left
4 key_up a
4 up left
4 text hi
"""

INPUT_CHECKS = r"""
local frame = 0
function update(dt)
  frame = frame + 1
  if frame == 1 then
    expect_eq("kbd_down_before", kbd_down("A"), false)
    expect_eq("kbd_chars_none", kbd_chars(), nil)
    expect_eq("input_enable_reports", input_enable(), true)
  elseif frame == 2 then
    expect_eq("kbd_struck", kbd_struck("a"), true)
    expect_eq("kbd_down_either_case", kbd_down("A") and kbd_down("a"), true)
    expect_eq("kbd_down_unknown_name", kbd_down("no such key"), false)
    expect_eq("mouse_xy", mouse.x .. "," .. mouse.y, "100,50")
    expect_eq("mouse_over_window", mouse.over_window, true)
  elseif frame == 3 then
    expect_eq("kbd_struck_once", kbd_struck("a"), false)
    expect_eq("kbd_held", kbd_down("a"), true)
    expect_eq("mouse_left_click", mouse.left_click, true)
    expect_eq("mouse_left_down", mouse.left_down, true)
  elseif frame == 4 then
    expect_eq("kbd_released", kbd_down("a"), false)
    expect_eq("mouse_left_up", mouse.left_up, true)
    expect_eq("kbd_chars", kbd_chars(), "hi")
  elseif frame == 5 then
    expect_eq("kbd_chars_next_frame", kbd_chars(), nil)
    expect_eq("mouse_no_click", mouse.left_click, false)
  end
end
"""


class InputFunctionsTest(SystemApiTestCase):
    def test_keyboard_and_mouse_from_an_input_file(self):
        self.write("input.txt", INPUT_FILE)
        _, passed = self.run_checks(INPUT_CHECKS, 5, 0.02, "--input=input.txt")
        expected = re.findall(r'expect_eq\("(\w+)"', INPUT_CHECKS)
        self.assertChecksPassed(passed, expected)


if __name__ == "__main__":
    unittest.main()
