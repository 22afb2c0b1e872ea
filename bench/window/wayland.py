#!/usr/bin/python3
"""A crossing tick on Wayland against the same on X11, at factors 1, 2 and 3.

Runs bench/window/PresentBench.cpp (the tick, the repaint and the present
through the Linux backend) as a Wayland client of a private headless sway
(pixman, no GPU; the game's own shared-memory window) whose output is at
scale 1, 2 and 3, and on a private Xvfb at Xft.dpi 96, 192 and 288, and prints
a Markdown table of the medians. The last column is the CPU time of one
present when the crossings run again on the backend's own loop, a tick every
50 ms on the real clock, so that each present is sent at once (zarno_present_bench's "paced").

Usage: bench/window/wayland.py [--build DIR] [--runs N]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, os.path.join(ROOT, "tests", "wayland"))
from sway import Sway  # noqa: E402
from harness.xdriver import XServer  # noqa: E402


def runs_of(bench, env, runs):
    figures = []
    for _ in range(runs):
        out = subprocess.run([bench, "20", "paced"], env=env, check=True, capture_output=True, text=True, timeout=120).stdout
        figures.append(json.loads(out))
    return figures


def on_wayland(bench, vinput, scale, runs):
    sway = Sway(vinput, 2400, 1560, scale)
    try:
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(sway.env)
        return runs_of(bench, env, runs)
    finally:
        sway.close()


def on_x11(bench, dpi, runs):
    with XServer("2560x1600x24") as server:
        server.set_resources(f"Xft.dpi:\t{dpi}\n")
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        env["DISPLAY"] = server.name
        return runs_of(bench, env, runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--vinput", default=os.path.join(ROOT, "build", "test", "tests", "wayland", "zarno_vinput"))
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "window", "zarno_present_bench")
    print("| factor | X11 (Xvfb): tick + repaint + present | of it present | Wayland (sway, shm): tick + repaint + present | of it present | Wayland / X11 "
          "| one present sent at once, CPU: X11 / Wayland (goal ≤ 0.2 ms at 3) |")
    print("|---|---|---|---|---|---|---|")
    for scale in (1, 2, 3):
        x11 = on_x11(bench, 96 * scale, args.runs)
        wl = on_wayland(bench, args.vinput, scale, args.runs)
        for figures, where in ((x11, "X11"), (wl, "Wayland")):
            got = {f["scale"] for f in figures}
            if got != {scale}:
                raise SystemExit(f"{where} ran at factor {got}, not {scale}")

        def med(figures, key):
            return statistics.median(f[key] for f in figures)
        xf, wf = med(x11, "frame_median_ms"), med(wl, "frame_median_ms")
        print(f"| {scale} | {xf:.3f} ms | {med(x11, 'present_median_ms'):.3f} ms | {wf:.3f} ms "
              f"| {med(wl, 'present_median_ms'):.3f} ms | {wf / xf:.1f} × "
              f"| {med(x11, 'paced_present_cpu_median_ms'):.3f} / {med(wl, 'paced_present_cpu_median_ms'):.3f} ms |")


if __name__ == "__main__":
    main()
