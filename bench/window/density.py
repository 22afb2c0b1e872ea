#!/usr/bin/python3
"""The real window at factors 1 and 2: repaint + present, and peak memory.

Runs the game and bench/window/PresentBench.cpp on a private Xvfb of 2560 x 1600
whose resource database says Xft.dpi 96, then 192, and prints a Markdown table.
The peak is taken as figures.py takes it: VmHWM after the first picture,
loading the wolf and a crossing in which the goat eats the cabbage.

Usage: bench/window/density.py [--build DIR] [--runs N]
"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, HERE)
from compose import Composer, State  # noqa: E402
from figures import command_line, peak_after_eating, present  # noqa: E402
from xdriver import App, XServer  # noqa: E402

SCREEN = "2560x1600x24"


def server_at(dpi):
    server = XServer(SCREEN)
    server.set_resources(f"Xft.dpi:\t{dpi}\n")
    return server


def peak(zarno, dpi, scale, runs):
    composer = Composer(os.path.join(ROOT, "resources"), scale)
    first = composer.client(State())
    peaks = []
    for _ in range(runs):
        server = server_at(dpi)
        try:
            with App(server, [zarno], "ZARNO", composer.size) as app:
                app.wait_picture(lambda p: (p == first).all(), 10)
                peaks.append(peak_after_eating(app, composer.at))
        finally:
            server.close()
    return peaks


def main():
    args, (zarno, bench) = command_line(__doc__, 5)
    rows = {}
    for dpi, scale in ((96, 1), (192, 2)):
        frames = present(bench, args.runs, lambda: server_at(dpi))
        if any(f["scale"] != scale for f in frames):
            raise SystemExit(f"the present benchmark did not run at {scale} at {dpi} dpi")
        rows[scale] = (frames, peak(zarno, dpi, scale, args.runs))

    def med(scale, key):
        return statistics.median(f[key] for f in rows[scale][0])

    print(f"Measured {time.strftime('%Y-%m-%d')} on {os.cpu_count()} CPUs, Xvfb {SCREEN}, no window manager.\n")
    print("| figure | factor 1 (96 dpi) | factor 2 (192 dpi) | 2 against 1 |")
    print("|---|---|---|---|")
    for key, what in (("frame_median_ms", "a crossing tick: step + repaint + compose + present, median"),
                      ("tick_median_ms", "  of it the step and repaint"),
                      ("compose_median_ms", "  of it composing the client area"),
                      ("present_median_ms", "  of it presenting"),
                      ("unchanged_median_ms", "an unchanged frame (compose + compare)")):
        a, b = med(1, key), med(2, key)
        print(f"| {what} | {a:.3f} ms | {b:.3f} ms | {b / a:.2f} x |")
    p1, p2 = max(rows[1][1]), max(rows[2][1])
    print(f"| peak RSS (VmHWM), largest of {args.runs} | {p1 / 1024:.1f} MiB | {p2 / 1024:.1f} MiB | "
          f"+{(p2 - p1) / 1024:.1f} MiB |")


if __name__ == "__main__":
    main()
