"""Memory of the OpenGL back end stays flat while a headless game keeps drawing.

A headless window presents nothing, so a frame that the engine does not finish itself stays
queued in the driver; memory then grows with every frame. The game draws a few hundred moving
sprites of the scene tree; the peak memory of a run of 300 frames must stay within a small
margin of the peak of a run of 100 frames.
"""
import os
import subprocess
import unittest

from quibgame import BASIC_CONFIG, QUIB, GameTestCase, png_bytes

SPRITE_GAME = r"""
local scene
local movers = {}
function boot() end
function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  for i = 1, 600 do
    local object = GameObject()
    layer:attach_object(object)
    object:setup{x = (i * 37) % 1024, y = (i * 53) % 768}
    local bitmap = BitmapComponent()
    object:attach_component(bitmap)
    bitmap:setup{bitmap = "sprite.png"}
    movers[i] = {object = object, dx = 1 + i % 5, dy = 1 + i % 3}
  end
end
function update(dt)
  for _, mover in ipairs(movers) do
    local x, y = mover.object:xy()
    x, y = x + mover.dx, y + mover.dy
    if x < 0 or x > 1024 then mover.dx = -mover.dx end
    if y < 0 or y > 768 then mover.dy = -mover.dy end
    mover.object:set_xy(x, y)
  end
  scene:update(dt)
end
function render() scene:render() end
"""

# Growth allowed between the two runs, in kilobytes. Frames the driver keeps add about
# 0.3 MB each here, 60 MB over the 200 extra frames.
MARGIN_KB = 12 * 1024


class OpenGLMemoryTest(GameTestCase):
    def peak_kb(self, frames):
        """The peak resident memory of one headless run (the kernel's high-water mark)."""
        process = subprocess.Popen(
            [QUIB, "--headless", f"--frames={frames}", "--fixed-dt=0.0166667"],
            cwd=self.game, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        stderr = process.stderr.read()
        process.stderr.close()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(process.returncode, 0, stderr.decode(errors="replace")[-2000:])
        return usage.ru_maxrss

    def test_peak_memory_does_not_grow_with_the_frames_drawn(self):
        self.make_game(config=BASIC_CONFIG + "opengl = true\n", init_lua=SPRITE_GAME)
        self.write("data/sprite.png", png_bytes(
            32, 32, lambda x, y: (255, 160, 40, 255 if (x - 16) ** 2 + (y - 16) ** 2 < 200 else 0)))
        # Freed memory held back by an address sanitizer would look like growth.
        asan = self.env.get("ASAN_OPTIONS", "")
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "quarantine_size_mb=0"
        after_100 = self.peak_kb(100)
        after_300 = self.peak_kb(300)
        self.assertIn("Init Renderer - OpenGL", (self.game / "user/log.txt").read_text())
        self.assertLessEqual(after_300 - after_100, MARGIN_KB,
                             f"peak after 100 frames {after_100} KB, after 300 {after_300} KB")


if __name__ == "__main__":
    unittest.main()
