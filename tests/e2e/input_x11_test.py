"""The real X11 window path under a virtual X server: the window opens with its title, icon and
fixed size, and a synthetic key reaches the key table.

Each test starts its own Xvfb with -displayfd: the server picks a free display itself and
writes its number to a pipe only once it accepts connections, so there is no display-number
race and nothing to poll. The server is ended by its pid when the test ends.
"""
import os
import select
import shutil
import signal
import subprocess
import threading
import unittest

from quibgame import BASIC_CONFIG, EMPTY_CALLBACKS, QUIB, GameTestCase, png_bytes

XVFB = shutil.which("Xvfb")
# For sanitizer builds: a leak inside the system's D-Bus library is not the engine's.
LEAK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "input_x11_lsan.supp")
# Only a server that hangs before it is ready meets this; a slow one is waited for.
SERVER_START_LIMIT = 120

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


class VirtualXServer:
    """An Xvfb of one test, ready to accept connections once constructed."""

    def __init__(self, folder):
        self.log_path = os.path.join(folder, "xvfb.log")
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [XVFB, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        try:
            number = self._read_display_number(read_end)
        finally:
            os.close(read_end)
        if not number.isdigit():
            self.stop()
            raise RuntimeError(f"Xvfb reported no display ({number!r}):\n{self.server_log()}")
        self.display = ":" + number

    @staticmethod
    def _read_display_number(fd):
        """The server's line on the pipe: empty when it ended (or hung) without one."""
        text = b""
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], SERVER_START_LIMIT)
            if not ready:
                break
            chunk = os.read(fd, 64)
            if not chunk:
                break
            text += chunk
        return text.decode(errors="replace").strip()

    def server_log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@unittest.skipIf(XVFB is None, "Xvfb is not installed (package xvfb): no X11 smoke test")
class X11WindowTest(GameTestCase):
    def setUp(self):
        super().setUp()
        server = VirtualXServer(str(self.root))
        self.addCleanup(server.stop)
        self.server = server
        self.env["DISPLAY"] = server.display
        self.env["SDL_VIDEODRIVER"] = "x11"
        self.env.pop("XAUTHORITY", None)
        self.add_sanitizer_option("LSAN_OPTIONS", f"suppressions={LEAK_SUPPRESSIONS}")

    @staticmethod
    def end_process(process):
        if process.poll() is None:
            process.kill()
        process.communicate()

    def x_tool(self, *args):
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                timeout=120, errors="replace")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_synthetic_key_reaches_the_key_table(self):
        self.make_game(config=BASIC_CONFIG + "window_width = 640\nwindow_height = 480\n",
                       init_lua=KEY_RECORDER)
        self.write("keys.txt", "2 key_down a\n3 key_up a\n")
        try:
            run = self.run_quib("--frames=4", "--fixed-dt=0.02", "--input=keys.txt", timeout=120)
        except subprocess.TimeoutExpired as expired:
            self.fail(f"the engine did not end: {expired.stderr}\n"
                      f"Xvfb:\n{self.server.server_log()}")
        self.assertRanCleanly(run)
        log = run.log()
        self.assertIn("Window: client size 640 x 480", log)
        lines = [line for line in log.splitlines() if line.startswith("u")]
        self.assertEqual(lines, ["u1 struck=false chars=nil", "u2 struck=true chars=a",
                                 "u3 struck=false chars=nil", "u4 struck=false chars=nil"])

    @unittest.skipIf(shutil.which("xprop") is None or shutil.which("xwininfo") is None,
                     "xprop and xwininfo are not installed (package x11-utils)")
    def test_window_is_centred_with_its_title_icon_and_a_fixed_size(self):
        self.make_game(config=BASIC_CONFIG + 'product_name = "Quib Smoke"\nwidth = 320\n'
                       'height = 200\nicon_file = "icon.png"\n', init_lua=EMPTY_CALLBACKS)
        self.write("icon.png", png_bytes(16, 16, lambda x, y: (255, 0, 0, 255)))
        # The engine runs in real time while the tools look at its window, then is told to
        # stop. Its window exists once it logs the end of start-up (the log echoes to stderr).
        engine = subprocess.Popen([QUIB, "--frames=100000", "--fixed-dt=0.02", "--pace"],
                                  cwd=self.game, env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                  errors="replace")
        self.addCleanup(self.end_process, engine)
        seen = []
        # Only an engine stuck before its window opens meets this limit; it is then ended, and
        # what it wrote so far says where it stopped.
        watchdog = threading.Timer(120, engine.kill)
        watchdog.start()
        for line in engine.stderr:
            seen.append(line)
            if line.strip() == "QuibInit done":
                break
        watchdog.cancel()
        self.assertIn("QuibInit done\n", seen,
                      "".join(seen) + f"\nXvfb:\n{self.server.server_log()}")
        properties = self.x_tool("xprop", "-name", "Quib Smoke", "WM_NAME", "WM_NORMAL_HINTS",
                                 "_NET_WM_ICON")[:2000]
        geometry = self.x_tool("xwininfo", "-name", "Quib Smoke")
        engine.send_signal(signal.SIGTERM)
        try:
            rest = engine.communicate(timeout=120)[1]
        except subprocess.TimeoutExpired:
            self.fail("the engine did not end after SIGTERM:\n" + "".join(seen) +
                      f"\nXvfb:\n{self.server.server_log()}")
        self.assertEqual(engine.returncode, 0, "".join(seen) + rest)

        self.assertIn('WM_NAME(STRING) = "Quib Smoke"', properties)
        self.assertIn("Icon (16 x 16)", properties)
        # Not resizable: the window manager is told that the smallest and largest size are
        # both the client size.
        self.assertIn("program specified minimum size: 320 by 200", properties)
        self.assertIn("program specified maximum size: 320 by 200", properties)
        # Centred on the 1280 x 1024 screen (there is no window manager to add a frame).
        self.assertRegex(geometry, r"Absolute upper-left X:\s+480\n")
        self.assertRegex(geometry, r"Absolute upper-left Y:\s+412\n")


if __name__ == "__main__":
    unittest.main()
