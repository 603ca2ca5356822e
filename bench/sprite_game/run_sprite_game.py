"""Runs a sprite benchmark game headless on each back end and prints frames and sprites
per second: the scene-tree game here (game/) or, with --game, another one made the same way
(a data/ folder whose init.lua reads bench_sprites from data/bench_settings.lua and draws
data/sprite.png), such as the immediate-mode bunnymark (bench/bunnymark/game).

Each back end runs twice in a copy of the game: a short run (start-up and shutdown) and a long
one; the difference in wall time is what the extra frames cost. --fixed-dt keeps the game's
own timing deterministic; the time measured is real.

usage: run_sprite_game.py --quib PATH [--game DIR] [--sprites N] [--frames N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "demo", "tools"))
from png_writer import write_png  # noqa: E402

BACKENDS = (("d3d9 (CPU device)", "false"), ("opengl", "true"))


def prepare_game(root, source, sprites, opengl):
    game = os.path.join(root, "game")
    shutil.copytree(source, game)
    with open(os.path.join(game, "data", "bench_settings.lua"), "w") as out:
        out.write(f"bench_sprites = {sprites}\n")
    with open(os.path.join(game, "config.cfg"), "a") as out:
        out.write(f"opengl = {opengl}\n")
    # A 32 x 32 ball with a soft edge: alpha-blended like most game sprites.
    write_png(os.path.join(game, "data", "sprite.png"), 32, 32,
              lambda x, y: (255, 160, 40, max(0, min(255, int(
                  (16 - ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5) * 255)))))
    return game


def timed_run(quib, game, frames, env):
    start = time.perf_counter()
    result = subprocess.run([quib, "--headless", f"--frames={frames}", "--fixed-dt=0.0166667"],
                            cwd=game, env=env, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        tail = (result.stderr or "").strip().splitlines()[-3:]
        raise RuntimeError("; ".join(tail) or f"exit status {result.returncode}")
    return elapsed


def renderer_lines(game):
    """What the engine's log says about the renderer it started."""
    try:
        with open(os.path.join(game, "user", "log.txt"), errors="replace") as log:
            lines = [line.strip() for line in log if line.startswith("Init Renderer")]
    except OSError:
        lines = []
    return "; ".join(lines) or "no renderer line in the log"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quib", required=True)
    parser.add_argument("--game", default=os.path.join(HERE, "game"))
    parser.add_argument("--sprites", type=int, default=2000)
    parser.add_argument("--frames", type=int, default=300)
    args = parser.parse_args()
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    for name, opengl in BACKENDS:
        root = tempfile.mkdtemp(prefix="quib-sprite-game-")
        try:
            env.update(HOME=root, XDG_DATA_HOME=root, XDG_RUNTIME_DIR=root)
            game = prepare_game(root, args.game, args.sprites, opengl)
            # The fastest of three runs each: the machine may be busy with other work.
            base = min(timed_run(args.quib, game, 2, env) for _ in range(3))
            full = min(timed_run(args.quib, game, args.frames + 2, env) for _ in range(3))
            if full <= base:
                print(f"{name}: not measurable (use more frames)")
                continue
            fps = args.frames / (full - base)
            print(f"{name}: {args.sprites} sprites, {fps:.1f} frames/s, "
                  f"{fps * args.sprites:.0f} sprites/s ({renderer_lines(game)})")
        except RuntimeError as error:
            print(f"{name}: not run ({error})")
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
