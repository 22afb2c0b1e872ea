#!/usr/bin/python3
"""The real window's figures: peak memory, start to first frame, repaint + present, a crossing, idle wake-ups.

Builds the game (Release) and bench/window/PresentBench.cpp, runs them on a
private Xvfb and prints the figures as a Markdown table with their goals.

Usage: bench/window/figures.py [--build DIR] [--runs N]
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness.compose import BOAT_AT, CLIENT_H, CLIENT_W, Composer, State  # noqa: E402
from harness.games import eating  # noqa: E402
from harness.xdriver import App, XServer, proc_status_kib, wakeups  # noqa: E402
from harness.zones import Zones  # noqa: E402
from Xlib.ext import damage  # noqa: E402

SIZE = (CLIENT_W, CLIENT_H)
ZONES = Zones()
PRAVY_CHOD = ZONES.point("PravyChodImg")
LAVY_CHOD = ZONES.point("LavyChodImg")
EATING = [zone for _, zone, _, _ in eating("the goat eats the cabbage", State())]  # the zones clicked
# The client corner of the docked boat on each bank (the canvas lies at client (-1, -1)), and its size.
DOCK = {bank: (x - 1, y - 1) for bank, (x, y) in BOAT_AT.items()}
BOAT = Composer(os.path.join(ROOT, "resources")).picture("lodka").shape[1::-1]


def build(build_dir):
    """The game and the present benchmark, built in `build_dir` (a new one is a Release build)."""
    fresh = [] if os.path.exists(os.path.join(build_dir, "CMakeCache.txt")) else \
        ["-DCMAKE_BUILD_TYPE=Release", "-DZARNO_TESTS=OFF"]
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DZARNO_BACKEND=sdl", "-DZARNO_BENCH=ON", *fresh],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "zarno", "zarno_present_bench", "zarno_bare_window", "-j",
                    str(os.cpu_count() or 2)], check=True, stdout=subprocess.DEVNULL)
    return (os.path.join(build_dir, "zarno"),
            os.path.join(build_dir, "bench", "window", "zarno_present_bench"))


def peak_after_eating(app, at=lambda point: point):
    """The peak RSS (VmHWM, KiB) after a crossing in which the goat eats the cabbage, the message bringing the
    typeface in; `at` maps a client point to the window's (at a factor, the composer's `at`)."""
    for zone in EATING:
        app.click(*at(ZONES.point(zone)))
        time.sleep(0.7)
    time.sleep(1.3)
    return proc_status_kib(app.pid, "VmHWM")


def patch(picture, corner, size=BOAT):
    x, y = corner
    return picture[y:y + size[1], x:x + size[0]]


def first_frame(zarno, composer, runs):
    """Seconds from starting the program until its first picture is on the screen; and peak RSS."""
    strip = (0, 230, CLIENT_W, 16)  # a band through the boat
    expected = composer.client(State())[strip[1]:strip[1] + strip[3], :]
    times, peaks = [], []
    for _ in range(runs):
        with XServer() as server:
            start = time.monotonic()
            app = App(server, [zarno], "ZARNO", SIZE, wait=False)
            try:
                window = server.wait_window("ZARNO", timeout=10, alive=app.proc)
                app.window = window
                while not (app.screenshot(*strip) == expected).all():
                    if time.monotonic() - start > 10:
                        raise RuntimeError("the first picture did not come")
                times.append(time.monotonic() - start)
                peaks.append(peak_after_eating(app))
            finally:
                app.close()
    return times, peaks


def timed_crossings(server, app, composer, count, check_docked=False):
    """For each of `count` crossings back and forth from the first picture: seconds from the click
    on the ferryman to the first frame drawn after it, and to the frame with the boat docked on the
    other bank (`composer` at the window's factor).

    The X server reports every drawing into the window (DAMAGE extension); at
    each report the dock is looked at, so the end is seen within a fraction of
    a millisecond of the frame arriving, without polling. With `check_docked`
    the whole docked frame is compared with the expected picture too.
    """
    conn = server.conn
    conn.damage_query_version()
    app.window.damage_create(damage.DamageReportRawRectangles)
    conn.sync()
    state = State()
    app.wait_picture(lambda p: (p == composer.client(state)).all(), 10)
    timings = []
    for _ in range(count):
        time.sleep(0.7)
        while conn.pending_events():
            conn.next_event()
        to = "left" if state.boat == "right" else "right"
        point = PRAVY_CHOD if state.boat == "right" else LAVY_CHOD
        state = state.copy(boat=to)
        corner, size = composer.at(DOCK[to]), composer.at(BOAT)
        docked = patch(composer.client(state), corner, size)
        app.click(*composer.at(point))
        start = time.monotonic()
        first = None
        while True:
            if not select.select([conn.fileno()], [], [], 5.0)[0] and not conn.pending_events():
                raise RuntimeError("the boat did not dock")
            event = conn.next_event()
            if event.type != conn.extension_event.DamageNotify:
                continue
            now = time.monotonic()
            if first is None:
                first = now
            if (app.screenshot(*corner, *size) == docked).all():
                timings.append((first - start, now - start))
                break
        if check_docked and not (app.screenshot() == composer.client(state)).all():
            raise RuntimeError("the docked frame is not the expected picture")
    return timings


def crossings(zarno, composer, count):
    """Seconds from the click on the ferryman to the frame with the boat docked on the other bank."""
    with XServer() as server, App(server, [zarno], "ZARNO", SIZE) as app:
        return [docked for _, docked in timed_crossings(server, app, composer, count, check_docked=True)]


def idle(zarno, composer, seconds):
    """Wake-ups, CPU seconds and wait calls completed while the game stands still."""
    with XServer() as server, App(server, [zarno], "ZARNO", SIZE) as app:
        app.wait_picture(lambda p: (p == composer.client(State())).all(), 5)
        app.click(*PRAVY_CHOD)  # a crossing first: the timer has run and is off again
        app.wait_picture(lambda p: (p == composer.client(State(boat="left"))).all(), 5)
        time.sleep(0.5)
        woke, cpu = wakeups(app.pid), app.cpu_seconds()
        time.sleep(seconds)
        woke, cpu = wakeups(app.pid) - woke, app.cpu_seconds() - cpu
        calls = None
        if shutil.which("strace"):
            # The same stretch again, counting the wait calls that return.
            tracer = subprocess.Popen(["strace", "-f", "-c", "-e", "trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait",
                                       "-p", str(app.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            time.sleep(seconds)
            os.kill(tracer.pid, signal.SIGINT)
            report = tracer.communicate(timeout=10)[1]
            calls = sum(int(m.group(1)) for m in re.finditer(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(?!total)\w+",
                                                             report, re.M))
        return woke, cpu, calls


def present(bench, runs, make_server=XServer):
    """The present benchmark's figures, `runs` times, on a fresh X server from `make_server`."""
    figures = []
    with make_server() as server:
        env = dict(os.environ, DISPLAY=server.name)
        for _ in range(runs):
            out = subprocess.run([bench, "20"], env=env, check=True, capture_output=True, text=True).stdout
            figures.append(json.loads(out))
    return figures


def command_line(doc, runs, more=None):
    """The options --build DIR and --runs N of a figures script (and those `more` adds to the parser), and the game
    and present benchmark built there."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench-window"))
    parser.add_argument("--runs", type=int, default=runs)
    if more:
        more(parser)
    args = parser.parse_args()
    return args, build(os.path.abspath(args.build))


def main():
    args, (zarno, bench) = command_line(__doc__, 10)
    composer = Composer(os.path.join(ROOT, "resources"))

    starts, peaks = first_frame(zarno, composer, args.runs)
    frames = present(bench, 5)
    cross = crossings(zarno, composer, args.runs)
    woke, cpu, calls = idle(zarno, composer, 10.0)

    def med(key):
        return statistics.median(f[key] for f in frames)

    print(f"Measured {time.strftime('%Y-%m-%d')} on {os.cpu_count()} CPUs, Xvfb 1280x1024x24, no window manager.\n")
    print("| figure | goal | measured |")
    print("|---|---|---|")
    print(f"| peak RSS (VmHWM, after a crossing with a message) | <= 16 MB | {max(peaks) / 1024:.1f} MiB max of {len(peaks)} "
          f"({min(peaks)}-{max(peaks)} KiB) |")
    print(f"| start to first frame on screen | <= 150 ms | {statistics.median(starts) * 1000:.0f} ms median, "
          f"{max(starts) * 1000:.0f} ms max of {len(starts)} |")
    print(f"| repaint + present (compose the client area, present it) | <= 0.5 ms median | "
          f"{med('compose_median_ms') + med('present_median_ms'):.3f} ms "
          f"(compose {med('compose_median_ms'):.3f} + present {med('present_median_ms'):.3f}) |")
    print(f"| a whole crossing tick (tick + repaint + present) | | {med('frame_median_ms'):.3f} ms median, "
          f"{med('frame_p90_ms'):.3f} ms 90th percentile |")
    print(f"| an unchanged frame (repaint + compare, nothing sent) | | {med('unchanged_median_ms'):.3f} ms median |")
    print(f"| a crossing, click to docked frame | <= 1.52 s | {statistics.median(cross):.3f} s median, "
          f"{max(cross):.3f} s max of {len(cross)} |")
    print(f"| wake-ups in 10 s idle | 0 | {woke} (voluntary context switches), CPU {cpu * 1000:.0f} ms"
          + (f", {calls} wait calls returned (strace)" if calls is not None else "") + " |")


if __name__ == "__main__":
    main()
