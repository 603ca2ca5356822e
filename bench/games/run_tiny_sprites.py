"""Runs the tiny-sprite game (bench/games/tiny_sprites) headless and prints what one object
costs: frame time, creation time, memory, and with --callgrind the instructions per frame.

- frame time: the game times the frames after its warm-up with the engine clock, which runs
  in real time here (no --fixed-dt); best of --runs runs, the machine may be busy;
- creation time: the game times its creation loop (object, setup, bitmap component);
- memory: the peak resident size of a run with the objects minus that of a run without,
  per object, beside the growth of the Lua heap the game measured;
- --callgrind: the instructions of a run of --frames + 10 frames minus those of a run of
  --frames frames, per frame, under valgrind (not affected by the machine's load).

usage: run_tiny_sprites.py --quib PATH [--objects N] [--frames N] [--runs N] [--callgrind]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "demo", "tools"))
from png_writer import write_png  # noqa: E402

WARMUP = 2


def prepare_game(root, objects):
    game = os.path.join(root, "game")
    shutil.copytree(os.path.join(HERE, "tiny_sprites"), game)
    with open(os.path.join(game, "data", "bench_settings.lua"), "w") as out:
        out.write(f"bench_objects = {objects}\nbench_warmup = {WARMUP}\n")
    # One pixel wide, two high, half transparent at the bottom.
    write_png(os.path.join(game, "data", "tiny.png"), 1, 2,
              lambda x, y: (255, 160, 40, 255 if y == 0 else 128))
    return game


def peak_kb(quib, game, frames, env):
    """Peak resident KB of one run, read from the child's own accounting."""
    process = subprocess.Popen([quib, "--headless", f"--frames={frames}",
                                "--fixed-dt=0.0166667"], cwd=game, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise RuntimeError(f"exit status {status}")
    return usage.ru_maxrss


def log_figures(quib, game, frames, env):
    """(seconds per frame, seconds per created object, Lua heap KB) from one run's log."""
    # The real clock: with --fixed-dt the engine clock is virtual and the game's timings read 0.
    result = subprocess.run([quib, "--headless", f"--frames={frames}"],
                            cwd=game, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        tail = (result.stderr or "").strip().splitlines()[-3:]
        raise RuntimeError("; ".join(tail) or f"exit status {result.returncode}")
    with open(os.path.join(game, "user", "log.txt"), errors="replace") as log:
        text = log.read()
    created = re.search(r"tiny sprites: created (\d+) objects in ([\d.]+) s, Lua heap ([\d.]+) KB",
                        text)
    timed = re.search(r"tiny sprites: (\d+) frames in ([\d.]+) s", text)
    if not created or not timed:
        raise RuntimeError("the game's figures are missing from its log")
    objects = int(created.group(1))
    return (float(timed.group(2)) / int(timed.group(1)),
            float(created.group(2)) / max(objects, 1), float(created.group(3)))


def callgrind_instructions(quib, game, frames, env, root):
    out = os.path.join(root, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                             quib, "--headless", f"--frames={frames}", "--fixed-dt=0.0166667"],
                            cwd=game, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"valgrind exit status {result.returncode}")
    match = re.search(r"Collected : (\d+)", result.stderr)
    if not match:
        raise RuntimeError("no instruction count from callgrind")
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quib", required=True)
    parser.add_argument("--objects", type=int, default=10000)
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--callgrind", action="store_true")
    args = parser.parse_args()
    args.quib = os.path.abspath(args.quib)
    root = tempfile.mkdtemp(prefix="quib-tiny-sprites-")
    try:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", HOME=root,
                   XDG_DATA_HOME=root, XDG_RUNTIME_DIR=root)
        game = prepare_game(root, args.objects)
        empty = prepare_game(os.path.join(root, "empty"), 0)
        figures = [log_figures(args.quib, game, args.frames + WARMUP, env)
                   for _ in range(args.runs)]
        frame = min(f[0] for f in figures)
        creation = min(f[1] for f in figures)
        heap = figures[0][2]
        peak = min(peak_kb(args.quib, game, WARMUP + 1, env) for _ in range(2))
        base = min(peak_kb(args.quib, empty, WARMUP + 1, env) for _ in range(2))
        n = max(args.objects, 1)
        print(f"tiny sprites: {args.objects} objects, frame {frame * 1000:.2f} ms "
              f"({frame * 1e6 / n:.2f} us per object, best of {args.runs}), "
              f"creation {creation * 1e6:.1f} us per object, "
              f"memory {(peak - base) / n:.2f} KB per object "
              f"(Lua heap {heap / n:.2f} KB), load {os.getloadavg()[0]:.1f}")
        if args.callgrind:
            short = callgrind_instructions(args.quib, game, WARMUP + 1, env, root)
            long = callgrind_instructions(args.quib, game, WARMUP + 11, env, root)
            per_frame = (long - short) / 10
            print(f"tiny sprites under callgrind: {per_frame / 1e6:.2f} M instructions per frame "
                  f"({per_frame / n:.0f} per object)")
    except RuntimeError as error:
        print(f"tiny sprites: not run ({error})")
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
