"""The real X11 window path under a virtual X server (xvfb-run): the window opens with its
title, icon and fixed size, and a synthetic key reaches the key table."""
import os
import shutil
import subprocess
import unittest

from quibgame import BASIC_CONFIG, QUIB, GameTestCase, png_bytes

XVFB_RUN = shutil.which("xvfb-run")
# For sanitizer builds: a leak inside the system's D-Bus library is not the engine's.
LEAK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "input_x11_lsan.supp")

KEY_RECORDER = r"""
function boot() end
function init() end
function render() end
local updates = 0
function update(dt)
  updates = updates + 1
  log(string.format("u%d struck=%s chars=%s", updates, tostring(kbd_struck("a")),
                    tostring(kbd_chars())))
end
"""


@unittest.skipIf(XVFB_RUN is None, "xvfb-run is not installed (package xvfb): no X11 smoke test")
class X11WindowTest(GameTestCase):
    def setUp(self):
        super().setUp()
        self.env["SDL_VIDEODRIVER"] = "x11"
        lsan = self.env.get("LSAN_OPTIONS", "")
        self.env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + f"suppressions={LEAK_SUPPRESSIONS}"

    def run_in_x_server(self, shell_script, timeout=120):
        """Runs the shell script under a fresh virtual X server, once the server answers
        (xvfb-run may hand over before it accepts connections on a busy machine: up to 30 s)."""
        wait_for_server = ('for i in $(seq 600); do xprop -root >/dev/null 2>&1 && break; '
                           'sleep 0.05; done\n') if shutil.which("xprop") else ""
        return subprocess.run(
            [XVFB_RUN, "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c",
             wait_for_server + shell_script],
            cwd=self.game, env=self.env, capture_output=True, text=True, timeout=timeout,
            errors="replace")

    def test_synthetic_key_reaches_the_key_table(self):
        self.make_game(config=BASIC_CONFIG + "window_width = 640\nwindow_height = 480\n",
                       init_lua=KEY_RECORDER)
        self.write("keys.txt", "2 key_down a\n3 key_up a\n")
        result = self.run_in_x_server(f'"{QUIB}" --frames=4 --fixed-dt=0.02 --input=keys.txt')
        self.assertEqual(result.returncode, 0, result.stderr)
        log = self.game.joinpath("user/log.txt").read_text(errors="replace")
        self.assertIn("Window: client size 640 x 480", log)
        lines = [line for line in log.splitlines() if line.startswith("u")]
        self.assertEqual(lines, ["u1 struck=false chars=nil", "u2 struck=true chars=a",
                                 "u3 struck=false chars=nil", "u4 struck=false chars=nil"])

    @unittest.skipIf(shutil.which("xprop") is None, "xprop is not installed (package x11-utils)")
    def test_window_is_centred_with_its_title_icon_and_a_fixed_size(self):
        self.make_game(config=BASIC_CONFIG + 'product_name = "Quib Smoke"\nwidth = 320\n'
                       'height = 200\nicon_file = "icon.png"\n', init_lua=KEY_RECORDER)
        self.write("icon.png", png_bytes(16, 16, lambda x, y: (255, 0, 0, 255)))
        # The engine runs in real time while xprop looks at its window, then is told to stop.
        script = (
            f'"{QUIB}" --frames=100000 --fixed-dt=0.02 --pace & pid=$!\n'
            'for i in $(seq 600); do xprop -name "Quib Smoke" WM_NAME >/dev/null 2>&1 && break; '
            'sleep 0.05; done\n'
            'xprop -name "Quib Smoke" WM_NAME WM_NORMAL_HINTS _NET_WM_ICON | head -c 2000\n'
            'xwininfo -name "Quib Smoke"\n'
            'kill -TERM $pid; wait $pid; echo "engine exit $?"\n')
        result = self.run_in_x_server(script)
        self.assertIn("engine exit 0", result.stdout, result.stderr)
        self.assertIn('WM_NAME(STRING) = "Quib Smoke"', result.stdout)
        self.assertIn("Icon (16 x 16)", result.stdout)
        # Not resizable: the window manager is told that the smallest and largest size are
        # both the client size.
        self.assertIn("program specified minimum size: 320 by 200", result.stdout)
        self.assertIn("program specified maximum size: 320 by 200", result.stdout)
        # Centred on the 1280 x 1024 screen (there is no window manager to add a frame).
        self.assertRegex(result.stdout, r"Absolute upper-left X:\s+480\n")
        self.assertRegex(result.stdout, r"Absolute upper-left Y:\s+412\n")


if __name__ == "__main__":
    unittest.main()
