"""Input files replayed through the event queue: what the scripts see per update."""
import os
import signal
import subprocess
import time
import unittest

from quibgame import BASIC_CONFIG, QUIB, GameTestCase

# Logs one line per update: "u<update> <fields>", the fields being the mouse flags, the
# position, the state of the key A as struck/repeat/down, and the typed characters.
RECORDER = r"""
function boot() end
function init() end
function render() end
function destroy() log("destroy") end
function on_lost_focus() log("lost") end
function on_regained_focus() log("regained") end
function recreate() log("recreate") end
local updates = 0
local function flag(value, name) if value then return " " .. name else return "" end end
function update(dt)
  updates = updates + 1
  local m = mouse
  local a = kbd_struck("a") and "S" or (kbd_repeat("a") and "R" or (kbd_down("a") and "H" or "-"))
  log(string.format("u%d%s%s%s%s%s%s%s at %d,%d a=%s chars=%s", updates,
    flag(m.left_click, "click"), flag(m.left_down, "down"), flag(m.left_up, "up"),
    flag(m.right_click, "rclick"), flag(m.wheel_up, "wheelup"), flag(m.wheel_down, "wheeldown"),
    flag(not m.over_window, "outside"), m.x, m.y, a, tostring(kbd_chars())))
end
"""


def script_ended_with_destroy(log):
    """Whether destroy ran, after the last update (engine lines may follow it)."""
    lines = [line for line in log.splitlines() if line == "destroy" or line in ("lost", "regained")
             or (line.startswith("u") and " at " in line)]
    return bool(lines) and lines[-1] == "destroy"


def updates(log, field=None):
    """The update lines of the log, or only those containing field."""
    lines = [line for line in log.splitlines() if line.startswith("u") and " at " in line]
    if field is None:
        return lines
    return [line.split(" ")[0] for line in lines if f" {field}" in line.split(" at ")[0]]


class InputReplayTest(GameTestCase):
    def replay(self, events, frames, dt=0.02, config=BASIC_CONFIG, script=RECORDER):
        self.make_game(config=config, init_lua=script)
        self.write("input.txt", events)
        run = self.run_headless(frames, dt, "--input=input.txt")
        self.assertRanCleanly(run)
        return run

    def test_left_click_is_seen_in_exactly_one_update(self):
        run = self.replay("3 down left\n5 up left\n", frames=7)
        log = run.log()
        self.assertEqual(updates(log, "click"), ["u3"])
        self.assertEqual(updates(log, "down"), ["u3", "u4"])
        self.assertEqual(updates(log, "up"), ["u5"])

    def test_position_over_window_and_wheel(self):
        run = self.replay("2 move 100 50\n3 wheel up\n4 move 2000 -3\n5 wheel down\n"
                          "6 move 1023 767\n", frames=7)
        lines = updates(run.log())
        self.assertIn("u2 at 100,50", lines[1])
        self.assertEqual(updates(run.log(), "wheelup"), ["u3"])
        self.assertEqual(updates(run.log(), "wheeldown"), ["u5"])
        # Outside the client area: limited to the game size, not over the window.
        self.assertIn("u4 outside at 1023,0", lines[3])
        self.assertIn("u6 at 1023,767", lines[5])

    def test_key_repeats_after_400_ms_then_every_30_ms(self):
        # 50 ms passes: struck in pass 2, held until 400 ms have passed (pass 10), then a
        # repeat in every pass, since each is at least 30 ms after the last; released at 13.
        run = self.replay("2 key_down a\n13 key_up A\n", frames=14, dt=0.05)
        states = [line.split("a=")[1].split(" ")[0] for line in updates(run.log())]
        self.assertEqual("".join(states), "-S" + "H" * 7 + "RRR" + "--")
        chars = [line.split("chars=")[1] for line in updates(run.log())]
        self.assertEqual(chars.count("a"), 4)

    def test_typed_characters_follow_shift_but_not_caps_lock(self):
        run = self.replay("2 key_down capslock\n2 key_down q\n3 key_down shift\n3 key_down w\n"
                          "4 key_up shift\n4 key_down 1\n5 key_down tilde\n"
                          "6 text Hello, world!\n7 text " + "x" * 45 + "\n", frames=8)
        chars = [line.split("chars=")[1] for line in updates(run.log())]
        self.assertEqual(chars[1:7], ["q", "W", "1", "nil", "Hello, world!", "x" * 40])

    def test_regained_focus_blocks_the_activating_click(self):
        run = self.replay("3 focus lost\n4 text away\n5 down left\n5 focus gained\n5 text back\n"
                          "7 up left\n8 down left\n", frames=9)
        log = run.log()
        script = [line for line in log.splitlines()
                  if line in ("lost", "regained") or (line.startswith("u") and " at " in line)]
        names = [line.split(" ")[0] for line in script]
        # Passes 3 and 4 are inactive: no update. The button held since the focus came back
        # (pass 5) is not reported until it was released (pass 7); the next press is a click.
        self.assertEqual(names, ["regained", "u1", "u2", "lost", "regained",
                                 "u3", "u4", "u5", "u6", "u7"])
        self.assertEqual(updates(log, "down"), ["u6", "u7"])
        self.assertEqual(updates(log, "click"), ["u6"])
        self.assertEqual(updates(log, "up"), [])
        # Text reaches the window only while it has the keyboard.
        chars = [line.split("chars=")[1] for line in updates(log)]
        self.assertEqual(chars, ["nil", "nil", "back", "nil", "nil", "nil", "nil"])

    def test_alt_enter_toggles_full_screen_once(self):
        run = self.replay("2 key_down alt\n3 key_down enter\n5 key_up enter\n", frames=6)
        log = run.log()
        self.assertEqual(log.count("Toggling full screen"), 1)
        self.assertEqual(log.count("recreate"), 1)

    def test_close_button_asks_the_exit_callback_when_confirm_exit_is_set(self):
        script = RECORDER + """
local asked = 0
function exit()
  asked = asked + 1
  log("exit " .. asked)
  if asked == 2 then sys_exit() end
end
"""
        run = self.replay("2 close\n4 close\n", frames=10,
                          config=BASIC_CONFIG + "confirm_exit = true\n", script=script)
        log = run.log()
        self.assertIn("exit 1", log)
        self.assertIn("exit 2", log)
        # A script with exit decides itself: it ignores the first close and ends the engine
        # on the second, before pass 4 runs; the normal shutdown still calls destroy.
        self.assertEqual(len(updates(log)), 3)
        self.assertTrue(script_ended_with_destroy(log), log)

    def test_bad_input_file_is_an_error_naming_file_and_line(self):
        self.make_game(init_lua=RECORDER)
        self.write("input.txt", "1 move 1 1\n2 key_down F1\n")
        run = self.run_headless(3, 0.02, "--input=input.txt")
        self.assertEqual(run.returncode, 2)
        self.assertIn("input.txt:2: unknown key name 'F1'", run.stderr)
        run = self.run_headless(3, 0.02, "--input=missing.txt")
        self.assertEqual(run.returncode, 2)
        self.assertIn("missing.txt: cannot read the input file", run.stderr)


FUNCTIONS_SCRIPT = r"""
function boot() end
function init() end
function render() end
local n = 0
local function say(...) log(table.concat({...}, " ")) end
function update(dt)
  n = n + 1
  if n == 2 then
    say("f1", tostring(kbd_struck("f1")), tostring(kbd_struck("F1")), tostring(kbd_down(5)))
    input_reset()
    say("after_reset", tostring(kbd_down("f1")), tostring(kbd_down("5")))
  elseif n == 3 then
    say("held_through_reset", tostring(kbd_struck("f1")))
    say("enable_non_boolean", tostring(input_enable("no")), tostring(input_enable(nil)))
    say("disable", tostring(input_enable(false)))
  elseif n == 4 then
    say("disabled", tostring(kbd_down("a")), tostring(mouse.left_down), tostring(kbd_chars()))
    say("enable", tostring(input_enable(true)))
  elseif n == 5 then
    say("enabled", tostring(kbd_struck("a")), tostring(mouse.left_click), tostring(kbd_chars()))
    say("position", mouse.x, mouse.y)
    mouse_set_offset_xy(10, "20")
    mouse_hardware_cursor(false)
    mouse_hardware_cursor("yes")
    mouse_block_out_not_pressed(true)
    kbd_show(1)
  elseif n == 6 then
    say("offset", mouse.x, mouse.y)
  end
end
"""


class InputFunctionsTest(GameTestCase):
    def test_reset_enable_offset_and_key_names(self):
        self.make_game(init_lua=FUNCTIONS_SCRIPT)
        self.write("input.txt", "2 key_down f1\n2 key_down 5\n2 move 100 200\n"
                                "4 key_down a\n4 down left\n4 text ignored\n")
        run = self.run_headless(6, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        lines = [line for line in run.log().splitlines()
                 if line.split(" ")[0] in ("f1", "after_reset", "held_through_reset",
                                           "enable_non_boolean", "disable", "disabled",
                                           "enable", "enabled", "position", "offset")]
        self.assertEqual(lines, [
            "f1 true false true",
            "after_reset false false",
            "held_through_reset true",       # still down after the reset: struck again
            "enable_non_boolean true true",  # only a boolean changes the setting
            "disable false",
            "disabled false false nil",      # nothing is polled while disabled
            "enable true",
            # Held when enabled again: struck (typing their characters, 5 and a) and clicked;
            # the text typed while disabled is gone.
            "enabled true true 5a",
            "position 100 200",
            "offset 110 220",
        ])


class SessionEndTest(GameTestCase):
    def terminate_when_logged(self, marker, script, timing=("--fixed-dt=0.02", "--pace")):
        """Runs the game in real time, sends SIGTERM once the log shows marker and returns
        the exit status and the log."""
        self.make_game(config=BASIC_CONFIG + "confirm_exit = true\n", init_lua=script)
        process = subprocess.Popen(
            [QUIB, "--headless", "--frames=100000000", *timing],
            cwd=self.game, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log_path = self.game / "user" / "log.txt"
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if log_path.exists() and marker in log_path.read_text(errors="replace"):
                    break
                time.sleep(0.02)
            process.send_signal(signal.SIGTERM)
            returncode = process.wait(timeout=30)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return returncode, log_path.read_text(errors="replace")

    def test_sigterm_ends_the_session_without_asking_exit(self):
        script = RECORDER + 'function exit() log("exit asked") end\n'
        returncode, log = self.terminate_when_logged("u3 ", script)
        self.assertEqual(returncode, 0)
        self.assertNotIn("exit asked", log)
        self.assertTrue(script_ended_with_destroy(log), log)

    def test_sigterm_during_start_up_still_shuts_down_normally(self):
        # The boot callback keeps the processor busy for a second of the real clock: the
        # signal arrives before the window exists, and the loop ends before its first frame.
        script = RECORDER + """
function boot()
  log("booting")
  local start = timer_time()
  while timer_time() - start < 1.0 do end
end
"""
        returncode, log = self.terminate_when_logged("booting", script, timing=())
        self.assertEqual(returncode, 0)
        self.assertEqual(updates(log), [])
        self.assertTrue(script_ended_with_destroy(log), log)


class WindowIconTest(GameTestCase):
    def test_missing_icon_file_and_icon_id_leave_the_window_without_icon(self):
        for config, line in (('icon_file = "missing.png"\n',
                              "Window: icon file missing.png not found, no icon"),
                             ("icon_id = 101\n", "Window: icon_id 101 ignored")):
            with self.subTest(config=config):
                self.make_game(config=BASIC_CONFIG + config, init_lua=RECORDER)
                run = self.run_headless(2, 0.02)
                self.assertRanCleanly(run)
                self.assertIn(line, run.log())


if __name__ == "__main__":
    unittest.main()
