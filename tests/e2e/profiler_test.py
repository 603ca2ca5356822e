"""The profiler in a running game: start-up sections, frame sections and Alt+F9."""
import re
import unittest

from quibgame import BASIC_CONFIG, GameTestCase

DEV_CONFIG = BASIC_CONFIG + "dev_mode = true\n"
RESULT = re.compile(r'< calls: +(\d+), total: +([\d.]+), share: +([\d.]+)% > - "(\w+)"')


def reports(log):
    """Every profiler report of the log as a list of (tag, calls, share)."""
    found = []
    for block in log.split("Profiler results (descending by percentage):\n")[1:]:
        rows = []
        for line in block.splitlines():
            match = RESULT.fullmatch(line)
            if not match:
                break
            rows.append((match.group(4), int(match.group(1)), float(match.group(3))))
        found.append(rows)
    return found


class ProfilerTest(GameTestCase):
    def test_start_up_report_names_the_start_up_sections(self):
        self.make_game(config=DEV_CONFIG)
        run = self.run_headless(3, 0.02)
        self.assertRanCleanly(run)
        first = reports(run.log())[0]
        self.assertEqual({row[0] for row in first},
                         {"quib_init", "game_boot", "window_init", "renderer_init", "game_init"})
        self.assertTrue(all(row[1] == 1 for row in first), first)

    def test_alt_f9_starts_a_new_run_that_the_shutdown_report_covers(self):
        self.make_game(config=DEV_CONFIG)
        # Alt+F9 in pass 5: the reset happens inside that pass's update, so its render counts.
        self.write("input.txt", "5 key_down alt\n5 key_down f9\n6 key_up f9\n6 key_up alt\n")
        run = self.run_headless(10, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        log = run.log()
        self.assertIn('WARNING in ProfileStop: tag "main_update" was never started.', log)
        last = dict((tag, (calls, share)) for tag, calls, share in reports(log)[-1])
        self.assertEqual(set(last), {"main_update", "main_render"})
        self.assertEqual(last["main_update"][0], 5)
        self.assertEqual(last["main_render"][0], 6)

    def test_alt_f9_does_nothing_outside_developer_mode(self):
        self.make_game()
        self.write("input.txt", "5 key_down alt\n5 key_down f9\n6 key_up f9\n6 key_up alt\n")
        run = self.run_headless(10, 0.02, "--input=input.txt")
        self.assertRanCleanly(run)
        last = dict((tag, calls) for tag, calls, _ in reports(run.log())[-1])
        self.assertEqual(last["main_update"], 10)
        self.assertIn("quib_init", last)


if __name__ == "__main__":
    unittest.main()
