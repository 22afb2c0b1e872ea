#!/usr/bin/python3
"""The game's and the display server's CPU for a crossing, and start to first frame, on Wayland and on X11.

Runs the real game as a Wayland client of a private headless sway (pixman, no
GPU) at output scales 1, 2 and 3, and on a private Xvfb at Xft.dpi 96, 192 and
288. For each it times the start to the first exact picture, then makes
--crossings crossings with the Space key (nothing else happens meanwhile: no
screenshot is taken during a crossing) and reads the CPU time the game (all
its threads) and the server spent over each, from /proc/PID/task/*/schedstat.
Prints a Markdown table of the medians. The start is timed to the first
frame on screen: on X11 by polling X grabs every 5 ms until the exact first
picture shows, on Wayland by sway's IPC event of the new window, which sway
sends as it maps the window with its first buffer (grim's shots, which
encode the whole output as PNG, would take tens of milliseconds each).

With --reference it sets sway's CPU for a crossing of the game beside its
CPU for the same crossing from a throw-away client on plain wl_shm
(ShmReference.cpp: two buffers of the window's pixel size, its buffer scale,
damage_buffer of each changed rectangle only, frame callbacks). The
rectangles are the game's own: one crossing of the game is recorded with
WAYLAND_DEBUG=1 (each commit of its surface and the damage_buffer requests
before it, with their times), and the client plays them back at the same pace.

Usage: bench/window/crossing_cpu.py [--build DIR] [--vinput PATH] [--crossings N] [--runs N] [--reference]
"""

import argparse
import glob
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "wayland"))
from compose import Composer, State  # noqa: E402
from sway import Sway, WaylandApp  # noqa: E402
from xdriver import App, XServer  # noqa: E402

CROSSING = 2.5  # a crossing takes about 1.5 s; what the server composes after it is counted too


def cpu_ns(pid):
    """The CPU time of every thread of the process so far, in nanoseconds."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError):
            pass
    return total


def first_frame(screenshot, expected, started, timeout=15.0):
    while time.monotonic() - started < timeout:
        try:
            shot = screenshot()
            if shot.shape == expected.shape and (shot == expected).all():
                return time.monotonic() - started
        except Exception:  # the window is not there yet
            pass
        time.sleep(0.005)
    raise SystemExit("no first picture")


def crossings(game_pid, server_pid, cross, count):
    game, server = [], []
    for _ in range(count):
        g0, s0 = cpu_ns(game_pid), cpu_ns(server_pid)
        cross()
        time.sleep(CROSSING)
        game.append((cpu_ns(game_pid) - g0) / 1e6)
        server.append((cpu_ns(server_pid) - s0) / 1e6)
    return game, server


def mapped(events, started, timeout=15.0):
    """When sway says a window is new: it maps a window with its first buffer, the first frame."""
    while time.monotonic() - started < timeout:
        line = events.stdout.readline()
        if '"change": "new"' in line or '"change":"new"' in line:
            return time.monotonic() - started
    raise SystemExit("no window mapped")


def on_wayland(zarno, vinput, scale, count):
    sway = Sway(vinput, 2400, 1560, scale)
    try:
        composer = Composer(os.path.join(ROOT, "resources"), scale)
        events = subprocess.Popen(["swaymsg", "-m", "-t", "subscribe", '["window"]'], env=dict(os.environ, **sway.env),
                                  stdout=subprocess.PIPE, text=True)
        time.sleep(0.3)
        started = time.monotonic()
        app = WaylandApp(sway, [zarno], composer.size, wait=False)
        try:
            start = mapped(events, started)
            events.terminate()
            events.wait()
            app.view = sway.wait_view(lambda v: v["pid"] == app.proc.pid)
            first_frame(app.screenshot, composer.client(State()), started)
            sway.park()
            time.sleep(0.5)
            game, server = crossings(app.proc.pid, sway.proc.pid, lambda: sway.press_chord("space"), count)
        finally:
            app.close()
    finally:
        sway.close()
    return start, game, server


DEBUG_LINE = re.compile(r"^\[\s*(\d+\.\d+)\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)$")


def record_crossing(zarno, vinput, scale):
    """The game's crossing as its requests say it: the buffer's size and scale, and each commit of the window's
    surface after its first (the time in µs from the crossing's first, the damage_buffer rectangles)."""
    sway = Sway(vinput, 2400, 1560, scale)
    try:
        composer = Composer(os.path.join(ROOT, "resources"), scale)
        app = WaylandApp(sway, ["env", "WAYLAND_DEBUG=1", zarno], composer.size)
        try:
            first_frame(app.screenshot, composer.client(State()), time.monotonic())
            sway.park()
            time.sleep(0.5)
            sway.press_chord("space")
            time.sleep(CROSSING)
            log = app.stderr_text()
        finally:
            app.close()
    finally:
        sway.close()
    surface, size, buffer_scale, commits, damage = None, None, 1, [], []
    for line in log.splitlines():
        m = DEBUG_LINE.match(line.strip())
        if not m:
            continue
        at, interface, obj, request, args = float(m[1]), m[2], m[3], m[4], m[5]
        if interface == "xdg_wm_base" and request == "get_xdg_surface" and surface is None:
            surface = re.search(r"wl_surface@(\d+)", args)[1]
        elif interface == "wl_shm_pool" and request == "create_buffer" and size is None:
            fields = [f.strip() for f in args.split(",")]
            size = (int(fields[2]), int(fields[3]))
        elif interface == "wl_surface" and obj == surface:
            if request == "set_buffer_scale":
                buffer_scale = int(args)
            elif request == "damage_buffer":
                damage.append(",".join(f.strip() for f in args.split(",")))
            elif request == "commit":
                commits.append((at, damage))
                damage = []
    # The first commit asks for the configure and the second shows the first picture: the crossing follows.
    crossing = [(at, rects) for at, rects in commits if rects][1:]
    if not size or not crossing:
        raise SystemExit("no crossing recorded")
    start = crossing[0][0]
    return size, buffer_scale, [(round((at - start) * 1000), rects) for at, rects in crossing]


def reference_on_wayland(reference, vinput, scale, count, recorded):
    """sway's CPU for each of `count` plays of the recorded crossing by the throw-away shm client."""
    (width, height), buffer_scale, commits = recorded
    script = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False)
    with script:
        for at, rects in commits:
            script.write(f"{at} {' '.join(rects)}\n")
    sway = Sway(vinput, 2400, 1560, scale)
    try:
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(sway.env)
        client = subprocess.Popen([reference, str(width), str(height), str(buffer_scale), script.name], env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            if client.stdout.readline().strip() != "ready":
                raise SystemExit("the reference client did not show")
            sway.park()
            time.sleep(0.5)
            server = []
            for _ in range(count):
                s0 = cpu_ns(sway.proc.pid)
                client.stdin.write("go\n")
                client.stdin.flush()
                time.sleep(CROSSING)
                server.append((cpu_ns(sway.proc.pid) - s0) / 1e6)
                if client.stdout.readline().strip() != "done":
                    raise SystemExit("the reference client did not play the crossing")
        finally:
            client.stdin.close()
            client.wait(timeout=10)
    finally:
        sway.close()
        os.unlink(script.name)
    return server, len(commits)


def reference_table(args, zarno):
    reference = os.path.join(args.build, "bench", "window", "zarno_shm_reference")
    med = statistics.median
    print("| factor | commits a crossing | sway CPU / crossing, the game | the same, the wl_shm reference "
          "| game / reference (goal ≤ 1.5) |")
    print("|---|---|---|---|---|")
    for scale in (1, 2, 3):
        recorded = record_crossing(zarno, args.vinput, scale)
        game, ref = [], []
        for _ in range(args.runs):
            _, _, server = on_wayland(zarno, args.vinput, scale, args.crossings)
            game.extend(server)
            server, commits = reference_on_wayland(reference, args.vinput, scale, args.crossings, recorded)
            ref.extend(server)
        print(f"| {scale} | {commits} | {med(game):.1f} ms | {med(ref):.1f} ms | {med(game) / med(ref):.2f} × |")


def on_x11(zarno, dpi, scale, count):
    server = XServer("2560x1600x24")
    try:
        server.set_resources(f"Xft.dpi:\t{dpi}\n")
        composer = Composer(os.path.join(ROOT, "resources"), scale)
        started = time.monotonic()
        app = App(server, [zarno], "ZARNO", composer.size)
        try:
            start = first_frame(app.screenshot, composer.client(State()), started)
            server.focus(app.window)
            time.sleep(0.5)
            game, xvfb = crossings(app.pid, server.proc.pid, lambda: server.press_chord("space"), count)
        finally:
            app.close()
    finally:
        server.close()
    return start, game, xvfb


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    parser.add_argument("--vinput", default=os.path.join(ROOT, "build", "test", "tests", "wayland", "zarno_vinput"))
    parser.add_argument("--crossings", type=int, default=5)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--reference", action="store_true",
                        help="sway's CPU for the game's crossing beside the throw-away wl_shm client's")
    args = parser.parse_args()
    zarno = os.path.join(args.build, "zarno")
    if args.reference:
        reference_table(args, zarno)
        return
    med = statistics.median
    print("| factor | game CPU / crossing, X11 | the same, Wayland | Wayland / X11 | Xvfb / sway CPU / crossing "
          "| start to first frame, X11 / Wayland |")
    print("|---|---|---|---|---|---|")
    for scale, dpi in ((1, 96), (2, 192), (3, 288)):
        x_start, x_game, x_server, w_start, w_game, w_server = [], [], [], [], [], []
        for _ in range(args.runs):
            s, g, v = on_x11(zarno, dpi, scale, args.crossings)
            x_start.append(s), x_game.extend(g), x_server.extend(v)
            s, g, v = on_wayland(zarno, args.vinput, scale, args.crossings)
            w_start.append(s), w_game.extend(g), w_server.extend(v)
        print(f"| {scale} | {med(x_game):.1f} ms | {med(w_game):.1f} ms | {med(w_game) / med(x_game):.2f} × "
              f"| {med(x_server):.1f} / {med(w_server):.1f} ms | {med(x_start) * 1000:.0f} / {med(w_start) * 1000:.0f} ms |")


if __name__ == "__main__":
    main()
