#!/usr/bin/python3
"""The real window at factors 1, 2 and 3: a crossing tick, the crossing, and peak memory.

Runs the game, bench/window/PresentBench.cpp and the bare SDL window (of the
same client size) on a private Xvfb of 2560 x 1600 whose resource database
says Xft.dpi 96, then 192, then 288, and prints a Markdown table.
The peak is taken as figures.py takes it: VmHWM after the first picture,
loading the wolf and a crossing in which the goat eats the cabbage.

Usage: bench/window/density.py [--build DIR] [--runs N]
"""

import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, HERE)
from harness.compose import Composer, State  # noqa: E402
from figures import command_line, peak_after_eating, present, timed_crossings  # noqa: E402
from harness.xdriver import App, XServer, _end_process, proc_status_kib  # noqa: E402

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


def bare(bare_exe, server, scale, presents=200):
    """A bare SDL window of the client area at `scale` presenting its whole surface: the median present, and its peak RSS."""
    env = dict(os.environ, DISPLAY=server.name)
    proc = subprocess.Popen([bare_exe, "present", str(presents), str(scale)], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        figure = json.loads(proc.stdout.readline())["present_median_ms"]
        time.sleep(0.5)
        rss = proc_status_kib(proc.pid, "VmHWM")
    finally:
        _end_process(proc)
        proc.stdout.close()
    return figure, rss


def tick_spans(zarno, dpi, scale, count):
    """Seconds from the first frame a crossing moves the boat in to the docked frame (ticks 1 to 30: 29 intervals)."""
    composer = Composer(os.path.join(ROOT, "resources"), scale)
    server = server_at(dpi)
    try:
        with App(server, [zarno], "ZARNO", composer.size) as app:
            return [docked - first for first, docked in timed_crossings(server, app, composer, count)]
    finally:
        server.close()


FACTORS = ((96, 1), (192, 2), (288, 3))


def main():
    args, (zarno, bench) = command_line(
        __doc__, 5, lambda parser: parser.add_argument("--crossings", type=int, default=6))
    bare_exe = os.path.join(os.path.abspath(args.build), "bench", "window", "zarno_bare_window")
    rows = {}
    for dpi, scale in FACTORS:
        frames = present(bench, args.runs, lambda: server_at(dpi))
        if any(f["scale"] != scale for f in frames):
            raise SystemExit(f"the present benchmark did not run at {scale} at {dpi} dpi")
        # The bare window in the same run, on a server of the same density.
        server = server_at(dpi)
        try:
            bare_present, bare_rss = bare(bare_exe, server, scale)
        finally:
            server.close()
        rows[scale] = (frames, peak(zarno, dpi, scale, args.runs), bare_present, bare_rss,
                       tick_spans(zarno, dpi, scale, args.crossings))

    def med(scale, key):
        return statistics.median(f[key] for f in rows[scale][0])

    scales = [scale for _, scale in FACTORS]
    print(f"Measured {time.strftime('%Y-%m-%d')} on {os.cpu_count()} CPUs, Xvfb {SCREEN}, no window manager.\n")
    print("| figure | " + " | ".join(f"factor {s} ({d} dpi)" for d, s in FACTORS) + " |")
    print("|---|" + "---|" * len(FACTORS))
    for key, what in (("frame_median_ms", "a crossing tick: step + repaint + compose + present, median"),
                      ("tick_median_ms", "  of it the step (the scene's drawings noted)"),
                      ("compose_median_ms", "  of it painting the damage and composing it"),
                      ("present_median_ms", "  of it presenting"),
                      ("unchanged_median_ms", "an unchanged frame")):
        print(f"| {what} | " + " | ".join(f"{med(s, key):.3f} ms" for s in scales) + " |")
    print("| a bare SDL window of the same size presenting its whole surface, median | " +
          " | ".join(f"{rows[s][2]:.3f} ms" for s in scales) + " |")
    print("| the crossing tick against the bare present (goal <= 0.3) | " +
          " | ".join(f"{med(s, 'frame_median_ms') / rows[s][2]:.2f} x" for s in scales) + " |")
    print(f"| ticks 1 to 30 (29 intervals), median and largest of {args.crossings} (goal <= 1.460 s) | " +
          " | ".join(f"{statistics.median(rows[s][4]):.3f} s, {max(rows[s][4]):.3f} s" for s in scales) + " |")
    print(f"| peak RSS (VmHWM), largest of {args.runs} | " +
          " | ".join(f"{max(rows[s][1]) / 1024:.1f} MiB" for s in scales) + " |")
    print("| peak RSS of the bare window | " + " | ".join(f"{rows[s][3] / 1024:.1f} MiB" for s in scales) + " |")


if __name__ == "__main__":
    main()
