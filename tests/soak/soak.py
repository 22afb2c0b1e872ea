#!/usr/bin/python3
"""Soak of the real program: random clicks in its window on a private X server for a long time.

    tests/soak/soak.py [--duration SECONDS] [--seed N] [--zarno PATH]

Builds the SDL program (build/soak, target zarno) unless --zarno names one,
starts its own Xvfb (-displayfd, no window manager) and the program on it, and
for --duration seconds (600 by default) clicks at random: mostly on the
window's click zones (read from resources/Unit1.form), also anywhere in and
just outside the client area, double clicks, restarts, with pauses of random
length so that crossings run, finish and are interrupted. It stops by itself.

Checked all along:
- the program stays alive;
- its memory (VmRSS from /proc) grows by no more than 1 MB after the first
  minute (the RSS at the end of the first minute is the base);
- its window still answers: every 30 s, and at the end, the restart picture is
  clicked, the picture must then be that of a new game (the same each time),
  and a click on the goat must change it; the window must still be found by name.
At the end the window is closed as a window manager would close it, and the
program must end with status 0. Only the processes started here are ended,
each by its own process id. Prints its figures; exits 1 when a check failed.
"""

import argparse
import os
import random
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness.xdriver import App, DriverError, XServer, proc_status_kib  # noqa: E402
from harness.zones import Zones  # noqa: E402

ZONES = Zones()
CLIENT_W, CLIENT_H = ZONES.client_size
RESTART = ZONES.point("ZnovuImage")
GOAT = ZONES.point("PravyKozaImg")  # the goat on the right bank of a new game
DOUBLE_CLICK_GAP = 0.6     # two clicks further apart than this are two clicks
PROBE_EVERY = 30.0
RSS_LIMIT_KB = 1024
FIRST_MINUTE = 60.0


class SoakFailure(Exception):
    pass


def click_zones():
    """The rectangles of the window's components that have a click handler, from its definition."""
    zones = [(z.left, z.top, z.width, z.height) for z in ZONES.clicks() if z.width > 0 and z.height > 0]
    if not zones:
        raise SoakFailure("no click zones in resources/Unit1.form")
    return zones


def rss_kb(pid):
    return proc_status_kib(pid, "VmRSS")


def wait_change(app, before, timeout):
    picture, changed = app.wait_picture(lambda now: not np.array_equal(now, before), timeout)
    return picture if changed else None


def wait_still(app, timeout=3.0, still=0.3):
    """The picture once it has stayed the same for `still` seconds."""
    last, since = app.screenshot(), time.monotonic()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = app.screenshot()
        if not np.array_equal(now, last):
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= still:
            return last
    return last


def build():
    build_dir = os.path.join(ROOT, "build", "soak")
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DZARNO_TESTS=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "zarno", "-j", str(os.cpu_count() or 2)],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "zarno")


def soak(args):
    rng = random.Random(args.seed)
    zones = click_zones()
    figures = {"clicks": 0, "double clicks": 0, "restarts": 0, "presses outside": 0, "probes": 0}
    with XServer("1024x768x24") as server, App(server, [args.zarno], "ZARNO", (CLIENT_W, CLIENT_H)) as window:
        proc = window.proc
        start = time.monotonic()
        rss_start = rss_kb(proc.pid)
        samples = []            # (seconds, VmRSS kB)
        base = None             # VmRSS at the end of the first minute
        fresh = None            # the picture of a new game
        next_probe = start + 5.0
        next_sample = start
        last_click = 0.0

        def check_alive():
            if proc.poll() is not None:
                raise SoakFailure(f"the program ended with status {proc.returncode} after "
                                  f"{time.monotonic() - start:.0f} s")

        def probe(when):
            nonlocal fresh, last_click
            if not server.windows_named("ZARNO"):
                raise SoakFailure(f"{when}: the window is no longer found by its name")
            time.sleep(max(0.0, last_click + DOUBLE_CLICK_GAP - time.monotonic()))
            window.click(*RESTART)
            picture = wait_still(window)
            if fresh is None:
                fresh = picture
            elif not np.array_equal(picture, fresh):
                raise SoakFailure(f"{when}: after the restart the window does not show a new game")
            time.sleep(DOUBLE_CLICK_GAP)
            window.click(*GOAT)
            last_click = time.monotonic()
            if wait_change(window, picture, 3.0) is None:
                raise SoakFailure(f"{when}: the picture did not change after a click on the goat")
            figures["probes"] += 1

        while True:
            now = time.monotonic()
            elapsed = now - start
            check_alive()
            if now >= next_sample:
                rss = rss_kb(proc.pid)
                samples.append((elapsed, rss))
                if base is None and elapsed >= FIRST_MINUTE:
                    base = rss
                if base is not None and rss - base > RSS_LIMIT_KB:
                    raise SoakFailure(f"VmRSS grew from {base} kB to {rss} kB after {elapsed:.0f} s")
                next_sample = now + 1.0
            if elapsed >= args.duration:
                break
            if now >= next_probe:
                probe(f"at {elapsed:.0f} s")
                next_probe = time.monotonic() + PROBE_EVERY
                continue

            kind = rng.random()
            if kind < 0.70:
                left, top, width, height = rng.choice(zones)
                x, y = left + rng.randrange(width), top + rng.randrange(height)
            elif kind < 0.90:
                x, y = rng.randrange(CLIENT_W), rng.randrange(CLIENT_H)
            elif kind < 0.95:
                x, y = RESTART
                figures["restarts"] += 1
            else:
                # Just outside the client area: the press belongs to no zone.
                x, y = rng.choice([(-3, rng.randrange(CLIENT_H)), (CLIENT_W + 2, rng.randrange(CLIENT_H)),
                                   (rng.randrange(CLIENT_W), CLIENT_H + 2)])
                figures["presses outside"] += 1
            window.click(x, y)
            figures["clicks"] += 1
            if rng.random() < 0.08:
                window.press(x, y)
                window.release(x, y)
                figures["double clicks"] += 1
            last_click = time.monotonic()
            pause = rng.random()
            time.sleep(rng.uniform(0.0, 0.15) if pause < 0.7 else rng.uniform(0.15, 0.8) if pause < 0.95
                       else rng.uniform(0.8, 2.5))

        probe("at the end")
        rss_end = rss_kb(proc.pid)
        cpu = window.cpu_seconds()
        window.close_window()
        try:
            status = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise SoakFailure("the program did not end within 10 s of its window being closed")
        if status != 0:
            raise SoakFailure(f"the program ended with status {status} when its window was closed")

        elapsed = time.monotonic() - start
        after = [rss for t, rss in samples if t >= FIRST_MINUTE]
        print(f"seed {args.seed}, {elapsed:.0f} s, program {args.zarno}")
        print("  " + ", ".join(f"{v} {k}" for k, v in figures.items()))
        print(f"  VmRSS: {rss_start} kB at the start, "
              + (f"{base} kB after the first minute, {min(after)}..{max(after)} kB after it, "
                 f"growth {max(after) - base} kB (limit {RSS_LIMIT_KB} kB), " if base is not None and after
                 else "(the run is shorter than a minute: no growth measured), ")
              + f"{rss_end} kB at the end")
        print(f"  CPU time of the program {cpu:.1f} s ({100 * cpu / elapsed:.1f} % of the run); "
              f"closed with status 0")
        print("soak passed")
        return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--duration", type=float, default=600.0, help="seconds of clicking (600)")
    parser.add_argument("--seed", type=int, default=None, help="the random seed (printed; random by default)")
    parser.add_argument("--zarno", default=None, help="the program (default: build build/soak/zarno)")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    print(f"soak: seed {args.seed}, {args.duration:.0f} s", flush=True)
    args.zarno = build() if args.zarno is None else os.path.abspath(args.zarno)
    try:
        return soak(args)
    except (SoakFailure, DriverError) as failure:
        print(f"soak FAILED (seed {args.seed}): {failure}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
