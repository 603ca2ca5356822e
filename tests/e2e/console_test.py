"""The developer console driven by input files: editing, history, cls, running lines, pause."""
import unittest

from quibgame import BASIC_CONFIG, GameTestCase

DEV_CONFIG = BASIC_CONFIG + "dev_mode = true\n"

# Logs one line per update, so the log shows which passes the game's update ran in.
COUNTER = r"""
function boot() end
function init() end
function render() end
updates = 0
function update(dt) updates = updates + 1 log("update " .. updates) end
"""


def update_count(log):
    return sum(1 for line in log.splitlines() if line.startswith("update "))


def console_lines(log, prefix="said "):
    return [line for line in log.splitlines() if line.startswith(prefix)]


class ConsoleTest(GameTestCase):
    def run_console(self, events, frames, config=DEV_CONFIG):
        self.write("input.txt", events)
        run = self.run_headless(frames, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        return run

    def test_typed_line_runs_in_the_games_state_while_updates_pause(self):
        self.make_game(config=DEV_CONFIG, init_lua=COUNTER)
        # Opened in pass 3 (its "`" never types), closed in pass 8: the pass that closes it
        # is no longer taken, so passes 1, 2, 8, 9 and 10 update.
        run = self.run_console(
            "3 key_down tilde\n3 text `\n4 key_up tilde\n"
            "5 text log(\"said \" .. updates)\n"
            "6 key_down enter\n7 key_up enter\n"
            "8 key_down tilde\n9 key_up tilde\n", frames=10)
        log = run.log()
        self.assertEqual(console_lines(log), ["said 2"])
        self.assertEqual(update_count(log), 5)
        history = (self.game / "user/console_history.txt").read_text()
        self.assertEqual(history, 'log("said " .. updates)\n')

    def test_editing_keys_shape_the_line(self):
        self.make_game(config=DEV_CONFIG, init_lua=COUNTER)
        run = self.run_console(
            "1 key_down tilde\n2 key_up tilde\n"
            "3 text log('aid Xac')\n"
            # From the end, Left x4 lands after "X", and Backspace removes it.
            "4 key_down left\n5 key_up left\n6 key_down left\n7 key_up left\n"
            "8 key_down left\n9 key_up left\n10 key_down left\n11 key_up left\n"
            "12 key_down backspace\n13 key_up backspace\n"
            # Right moves past "a", then "b" is typed: "aid abc".
            "14 key_down right\n15 key_up right\n16 text b\n"
            # Home, Right x5 puts the cursor after "log('", then "s" is typed.
            "17 key_down home\n18 key_up home\n"
            "19 key_down right\n20 key_up right\n21 key_down right\n22 key_up right\n"
            "23 key_down right\n24 key_up right\n25 key_down right\n26 key_up right\n"
            "27 key_down right\n28 key_up right\n29 text s\n"
            # End, a stray character, Left once and Delete removes it again.
            "30 key_down end\n31 key_up end\n32 text !\n33 key_down left\n34 key_up left\n"
            "35 key_down del\n36 key_up del\n"
            "37 key_down enter\n38 key_up enter\n"
            # Escape clears a half-typed line: nothing of it runs.
            "39 text log('said never')\n40 key_down esc\n41 key_up esc\n"
            "42 key_down enter\n43 key_up enter\n", frames=44)
        self.assertEqual(console_lines(run.log()), ["said abc"])

    def test_history_survives_a_restart_and_up_recalls_it(self):
        self.make_game(config=DEV_CONFIG, init_lua=COUNTER)
        self.run_console(
            "1 key_down tilde\n2 key_up tilde\n"
            "3 text log('said first')\n4 key_down enter\n5 key_up enter\n"
            "6 text cls\n7 key_down enter\n8 key_up enter\n", frames=9)
        history = (self.game / "user/console_history.txt").read_text()
        self.assertEqual(history, "log('said first')\ncls\n")
        # Second run: Up twice gives the first command again, Enter runs it.
        run = self.run_console(
            "1 key_down tilde\n2 key_up tilde\n"
            "3 key_down up\n4 key_up up\n5 key_down up\n6 key_up up\n"
            "7 key_down enter\n8 key_up enter\n", frames=9)
        self.assertEqual(console_lines(run.log()), ["said first"])
        history = (self.game / "user/console_history.txt").read_text()
        self.assertEqual(history, "log('said first')\ncls\nlog('said first')\n")

    def test_a_failing_line_is_a_warning_and_the_next_line_still_runs(self):
        self.make_game(config=DEV_CONFIG, init_lua=COUNTER)
        run = self.run_console(
            "1 key_down tilde\n2 key_up tilde\n"
            "3 text this is not lua\n4 key_down enter\n5 key_up enter\n"
            "6 text log('said after')\n7 key_down enter\n8 key_up enter\n", frames=9)
        log = run.log()
        self.assertIn("WARNING AT", log)
        self.assertEqual(console_lines(log), ["said after"])

    def test_the_console_key_is_ignored_outside_developer_mode(self):
        self.make_game(init_lua=COUNTER)
        run = self.run_console(
            "2 key_down tilde\n3 key_up tilde\n4 text log('said no')\n"
            "5 key_down enter\n6 key_up enter\n", frames=6)
        log = run.log()
        self.assertEqual(console_lines(log), [])
        self.assertEqual(update_count(log), 6)
        self.assertFalse((self.game / "user/console_history.txt").exists())


if __name__ == "__main__":
    unittest.main()
