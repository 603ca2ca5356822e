"""Games that play sound effects and music through the real OpenAL Soft.

State and timing run on OpenAL Soft's null backend with --pace, so the sound thread plays in
real time beside the fixed-step game; the games poll for what they wait on and end
themselves with sys_exit, --frames being only an upper bound. Content is measured on the
WAV file that OpenAL Soft's wave backend writes (selected by an ALSOFT_CONF file written by
the test): half volume, a cross-fade envelope, a loop seam and silence while paused.

The fixtures are made by tests/sound/make_sound_fixtures.sh (sox).
"""
import array
import math
import shutil
import subprocess
import struct
import tempfile
import unittest
from pathlib import Path

from quibgame import BASIC_CONFIG, QUIB, GameTestCase
import os

QUIB_PACK = os.environ.get("QUIB_PACK_BINARY", "")
FIXTURE_SCRIPT = Path(__file__).resolve().parent.parent / "sound" / "make_sound_fixtures.sh"
FIXTURES = None


def setUpModule():
    global FIXTURES
    FIXTURES = Path(tempfile.mkdtemp(prefix="quib-sound-fixtures-"))
    subprocess.run([str(FIXTURE_SCRIPT), str(FIXTURES)], check=True, capture_output=True)


def tearDownModule():
    shutil.rmtree(FIXTURES, ignore_errors=True)


# A game whose update runs the coroutine `script` once per frame; `wait_until(f)` yields
# until f() is true, `wait_frames(n)` yields n frames. The game exits when the script ends.
GAME = r"""
function boot() end
function render() end
function music_stopped(name) log("music_stopped " .. name) end
function wait_until(f) while not f() do coroutine.yield() end end
function wait_frames(n) for i = 1, n do coroutine.yield() end end
local runner
function init() runner = coroutine.create(script) end
function update(dt)
  if coroutine.status(runner) == "dead" then return end
  local ok, message = coroutine.resume(runner)
  if not ok then log("SCRIPT FAILED " .. tostring(message)) end
  if coroutine.status(runner) == "dead" then log("SCRIPT DONE") sys_exit() end
end
"""


class SoundGameTestCase(GameTestCase):
    def fixture(self, name, target):
        path = self.game / target
        path.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(FIXTURES / name, path)

    def run_game(self, script, frames=200, dt=0.05, config=BASIC_CONFIG, extra=(), prelude=""):
        self.make_game(config=config, init_lua=GAME + prelude +
                       "\nfunction script()\n" + script + "\nend\n")
        return self.run_headless(frames, dt, "--pace", *extra)

    def assertScriptDone(self, run):
        self.assertRanCleanly(run)
        log = run.log()
        self.assertNotIn("SCRIPT FAILED", log)
        self.assertIn("SCRIPT DONE", log)
        return log


class NullBackendTest(SoundGameTestCase):
    def test_a_game_plays_sound_and_music_and_hears_the_end_once(self):
        self.fixture("tone16_mono.wav", "data/sounds/click.wav")
        self.fixture("tone16_mono.wav", "data/sounds/ui/click.wav")
        self.fixture("gain_tone.wav", "data/sounds/ui_loop.wav")
        self.fixture("music_short.ogg", "data/music/jingle.ogg")
        # The sounds are loaded in boot, before the sound thread exists.
        run = self.run_game(prelude="function boot() snd_load() end", script=r"""
          snd_play_music("music/jingle", false)
          snd_play_sound("ui_loop", true, 50)
          snd_play_sound("nope")
          snd_play_music("music/none")
          wait_until(function() return snd_is_sound_playing("ui_*") end)
          log("loop playing")
          snd_stop_sound("ui_")
          wait_until(function() return not snd_is_sound_playing("ui_loop") end)
          log("loop stopped")
          -- the jingle lasts a quarter second; a second later it has long ended
          wait_frames(30)
        """)
        log = self.assertScriptDone(run)
        self.assertIn("Trying to add sound with already existing id 'click'", log)
        self.assertIn("sound <nope> not found", log)
        self.assertIn('playMusic("music/none") failed', log)
        self.assertEqual(log.count("music_stopped"), 1, log)
        self.assertIn("music_stopped music/jingle\n", log)
        self.assertLess(log.index("loop playing"), log.index("loop stopped"))

    def test_volumes_are_read_back_in_whole_percent(self):
        run = self.run_game(r"""
          log("start " .. snd_sound_volume() .. " " .. snd_music_volume())
          log("same call " .. snd_sound_volume(55.7))
          snd_music_volume(29.9)
          wait_until(function() return snd_sound_volume() ~= 100 and snd_music_volume() ~= 100 end)
          log("read back " .. snd_sound_volume() .. " " .. snd_music_volume())
          snd_sound_volume(250)
          wait_until(function() return snd_sound_volume() ~= 55 end)
          log("capped " .. snd_sound_volume())
        """)
        log = self.assertScriptDone(run)
        self.assertIn("start 100 100\n", log)
        self.assertIn("same call 100\n", log)
        self.assertIn("read back 55 29\n", log)
        self.assertIn("capped 100\n", log)

    def test_audio_stays_off_without_a_device(self):
        self.env["ALSOFT_DRIVERS"] = "no-such-backend"
        self.env.pop("ALSOFT_CONF", None)
        self.fixture("tone16_mono.wav", "data/sounds/click.wav")
        run = self.run_game(OFF_SCRIPT)
        log = self.assertScriptDone(run)
        self.assertIn("Failed to alcOpenDevice", log)
        self.assertIn("off: 0 0 false\n", log)

    def test_a_headless_run_without_a_chosen_backend_is_silent(self):
        self.env.pop("ALSOFT_DRIVERS", None)
        self.env.pop("ALSOFT_CONF", None)
        self.fixture("tone16_mono.wav", "data/sounds/click.wav")
        run = self.run_game(OFF_SCRIPT)
        log = self.assertScriptDone(run)
        self.assertIn("Sound: off in a headless run without an OpenAL backend chosen", log)
        self.assertNotIn("alcOpenDevice", log)
        self.assertIn("off: 0 0 false\n", log)

    def test_audio_stays_off_when_the_configuration_disables_it(self):
        self.fixture("tone16_mono.wav", "data/sounds/click.wav")
        run = self.run_game(OFF_SCRIPT, config=BASIC_CONFIG + "disable_audio = true\n")
        log = self.assertScriptDone(run)
        self.assertIn("Sound: audio is disabled by the configuration", log)
        self.assertNotIn("alcOpenDevice", log)
        self.assertIn("off: 0 0 false\n", log)

    def test_sound_and_music_that_only_an_archive_holds_play(self):
        source = self.root / "packed"
        for name, target in (("tone16_mono.wav", "sounds/click.wav"),
                             ("music_short.ogg", "music/jingle.ogg")):
            (source / target).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(FIXTURES / name, source / target)
        self.game.mkdir(exist_ok=True)
        subprocess.run([QUIB_PACK, "pack", str(source), str(self.game / "data.pck")],
                       check=True, capture_output=True)
        run = self.run_game(r"""
          snd_load()
          snd_play_sound("click", true)
          wait_until(function() return snd_is_sound_playing("click") end)
          log("click playing")
          snd_play_music("music/jingle", false)
          wait_frames(40)
        """)
        log = self.assertScriptDone(run)
        self.assertIn("click playing", log)
        self.assertIn("music_stopped music/jingle\n", log)

    def test_a_fatal_error_on_the_sound_thread_ends_the_engine(self):
        self.write("data/sounds/broken.wav", b"RIFF and nothing more")
        self.make_game(init_lua=GAME + r"""
function script()
  snd_load()
  snd_play_sound("broken")
  wait_frames(200)
end
""")
        run = self.run_headless(400, 0.05, "--pace")
        self.assertGreater(run.returncode, 0, run.stderr)
        self.assertIn("Wrong wave file", run.stderr)
        self.assertIn("Wrong wave file", run.log())
        self.assertNotIn("SCRIPT DONE", run.log())


OFF_SCRIPT = r"""
  snd_load()
  snd_play_sound("click", true, 50)
  snd_stop_sound("click")
  snd_play_music("music/none")
  snd_stop_music(true)
  snd_release_sounds()
  wait_frames(5)
  log("off: " .. snd_sound_volume(40) .. " " .. snd_music_volume(40) .. " " ..
      tostring(snd_is_sound_playing("click")))
"""


def read_wave(path):
    """(rate, samples) of a 16-bit mono WAV file; the wave writer uses the extensible format
    header, which Python's wave module does not read."""
    data = Path(path).read_bytes()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    position, rate, samples = 12, None, None
    while position + 8 <= len(data):
        tag, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if tag == b"fmt ":
            channels, rate = struct.unpack_from("<HI", body, 2)
            bits = struct.unpack_from("<H", body, 14)[0]
            assert channels == 1 and bits == 16, "mono int16 expected"
        elif tag == b"data":
            samples = array.array("h", body[:len(body) // 2 * 2])
        position += 8 + size + (size & 1)
    assert rate and samples is not None, "no format or data chunk"
    return rate, samples


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


class WaveBackendTest(SoundGameTestCase):
    """Each run writes what OpenAL Soft played into out.wav."""

    def setUp(self):
        super().setUp()
        self.out = self.root / "out.wav"
        conf = self.root / "alsoft.conf"
        conf.write_text("[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
                        f"frequency = 22050\n[wave]\nfile = {self.out}\n")
        self.env.pop("ALSOFT_DRIVERS", None)
        self.env["ALSOFT_CONF"] = str(conf)

    def played(self, run):
        self.assertScriptDone(run)
        rate, samples = read_wave(self.out)
        self.assertEqual(rate, 22050)
        return rate, samples

    def windows(self, samples, rate, seconds):
        size = int(rate * seconds)
        return [rms(samples[i:i + size]) for i in range(0, len(samples) - size + 1, size)]

    def bursts(self, samples, rate, threshold=500, gap=0.1):
        """(start, end) sample ranges where the signal is loud, split by quiet gaps."""
        loud = [i for i, s in enumerate(samples) if abs(s) > threshold]
        ranges = []
        for i in loud:
            if ranges and i - ranges[-1][1] < gap * rate:
                ranges[-1][1] = i
            else:
                ranges.append([i, i])
        return [tuple(r) for r in ranges]

    def test_half_volume_plays_at_half_the_amplitude(self):
        self.fixture("gain_tone.wav", "data/sounds/tone.wav")
        rate, samples = self.played(self.run_game(r"""
          snd_load()
          for _, volume in ipairs({100, 50}) do
            snd_play_sound("tone", false, volume)
            wait_until(function() return snd_is_sound_playing("tone") end)
            wait_until(function() return not snd_is_sound_playing("tone") end)
            wait_frames(4)
          end
        """))
        bursts = self.bursts(samples, rate)
        self.assertEqual(len(bursts), 2, bursts)
        levels = []
        for start, end in bursts:
            margin = (end - start) // 5
            levels.append(rms(samples[start + margin:end - margin]))
        self.assertAlmostEqual(levels[1] / levels[0], 0.5, delta=0.03)

    def crossing_time(self, levels, step, target, rising, start=0):
        for i in range(start, len(levels)):
            if (levels[i] >= target) if rising else (levels[i] <= target):
                return i * step
        self.fail(f"level never crossed {target}")

    def test_a_cross_fade_changes_the_level_linearly_over_one_second(self):
        self.fixture("music_tone.ogg", "data/music/tone.ogg")
        self.fixture("music_silence.ogg", "data/music/quiet.ogg")
        rate, samples = self.played(self.run_game(r"""
          snd_play_music("music/tone")
          wait_frames(40)
          snd_play_music("music/quiet")
          wait_frames(30)
        """))
        step = 0.02
        levels = self.windows(samples, rate, step)
        full = max(levels)
        # Fading in: the quarter, half and three-quarter levels a quarter second apart.
        rise = [self.crossing_time(levels, step, full * f, True) for f in (0.25, 0.5, 0.75)]
        peak_at = levels.index(full)
        fall = [self.crossing_time(levels, step, full * f, False, peak_at)
                for f in (0.75, 0.5, 0.25)]
        for times in (rise, fall):
            self.assertAlmostEqual(times[1] - times[0], 0.25, delta=0.1, msg=times)
            self.assertAlmostEqual(times[2] - times[1], 0.25, delta=0.1, msg=times)
        # The old piece is gone a second after the switch began.
        gone = int((fall[0] - 0.25 + 1.15) / step)
        self.assertLess(max(levels[gone:]), full * 0.02)

    def test_a_streamed_loop_joins_its_end_to_its_start(self):
        self.fixture("loop_tone.wav", "data/sounds/loop.wav")
        rate, samples = self.played(self.run_game(r"""
          snd_load()
          snd_play_sound("loop", true)
          wait_until(function() return snd_is_sound_playing("loop") end)
          wait_frames(80)
          snd_stop_sound("loop")
        """))
        bursts = self.bursts(samples, rate)
        self.assertEqual(len(bursts), 1, bursts)
        start, end = bursts[0]
        self.assertGreater((end - start) / rate, 3.3)  # two seams at 1.6 s and 3.2 s
        body = samples[start + rate // 10:end - rate // 10]
        peak = sorted(abs(s) for s in body)[int(len(body) * 0.99)]
        # A 500 Hz sine sampled at 22050 Hz moves at most 0.143 of its peak per sample; a gap
        # or a jump at the seam moves much more.
        jump = max(abs(body[i + 1] - body[i]) for i in range(len(body) - 1))
        self.assertLess(jump, 0.2 * peak)
        quietest = min(self.windows(body, rate, 0.005))
        self.assertGreater(quietest, 0.5 * rms(body))

    def test_paused_sound_is_silent_until_the_focus_returns(self):
        self.fixture("gain_tone.wav", "data/sounds/tone.wav")
        self.write("input.txt", "20 focus lost\n40 focus gained\n")
        rate, samples = self.played(self.run_game(r"""
          snd_load()
          snd_play_sound("tone", true)
          wait_frames(50)
          snd_stop_sound("tone")
        """, extra=("--input=input.txt",)))
        bursts = self.bursts(samples, rate, gap=0.3)
        self.assertEqual(len(bursts), 2, bursts)
        # 20 frames of 0.05 s without focus; the mixer may ramp a paused voice down over a few
        # milliseconds, so 20 ms at either edge are left out.
        edge = rate // 50
        silence = samples[bursts[0][1] + edge:bursts[1][0] - edge]
        self.assertGreater(len(silence) / rate, 0.7)
        loudest = max(range(len(silence)), key=lambda i: abs(silence[i]))
        where = f"{silence[loudest]} at {loudest / rate:.3f} s of {len(silence) / rate:.3f} s"
        self.assertLessEqual(abs(silence[loudest]), 2, where)


if __name__ == "__main__":
    unittest.main()
