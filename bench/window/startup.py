#!/usr/bin/python3
"""Peak memory of the real window from its start through a few idle seconds, at factor 1, as the session has it.

The game (and, given, another build of it) and the bare SDL window of the same client size on a private Xvfb
of 1280 x 1024 at 96 dpi, no window manager, each run as a desktop session would start it: with no session
bus, with a session bus and no accessibility bus, and with the accessibility bus of at-spi2-core on
(IsEnabled, as Orca sets it; no screen reader). The peak is VmHWM read from outside after the first picture
and 3 s of idling, the largest of the runs; prints a Markdown table.

Usage: bench/window/startup.py GAME [OTHER_GAME] --bare BARE_WINDOW [--runs N]
"""

import argparse
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "orca"))
from compose import Composer, State  # noqa: E402
from session import Desktop  # noqa: E402
from xdriver import App, XServer, _end_process, proc_status_kib  # noqa: E402

IDLE = 3.0


def sessions(server):
    """(name, environment, closer) of each kind of session."""
    yield "no session bus", Desktop(server.name, session=False)
    yield "session bus, no accessibility bus", Desktop(server.name, a11y=False)
    desktop = Desktop(server.name)
    subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"], env=desktop.env, check=True, capture_output=True)
    yield "accessibility bus on, no screen reader", desktop


def game_peak(zarno, server, env, first):
    with App(server, [zarno], "ZARNO", (first.shape[1], first.shape[0]), env=env) as app:
        app.wait_picture(lambda p: (p == first).all(), 10)
        time.sleep(IDLE)
        return proc_status_kib(app.pid, "VmHWM")


def bare_peak(bare, env):
    proc = subprocess.Popen([bare, "present", "20", "1"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        json.loads(proc.stdout.readline())
        time.sleep(IDLE)
        return proc_status_kib(proc.pid, "VmHWM")
    finally:
        _end_process(proc)
        proc.stdout.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("games", nargs="+")
    parser.add_argument("--bare", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    first = Composer(os.path.join(ROOT, "resources")).client(State())
    programs = [(os.path.relpath(g, ROOT), g) for g in args.games] + [("bare SDL window", None)]
    peaks = {}
    for _ in range(args.runs):
        server = XServer("1280x1024x24")
        try:
            for session, desktop in sessions(server):
                try:
                    env = dict(desktop.env, DISPLAY=server.name)
                    for name, game in programs:
                        kib = game_peak(game, server, env, first) if game else bare_peak(args.bare, env)
                        peaks.setdefault((name, session), []).append(kib)
                finally:
                    desktop.close()
        finally:
            server.close()
    names = [name for name, _ in programs]
    kinds = ["no session bus", "session bus, no accessibility bus", "accessibility bus on, no screen reader"]
    print(f"Measured {time.strftime('%Y-%m-%d')}: peak RSS (VmHWM) after the first picture and {IDLE:.0f} s idle, "
          f"largest of {args.runs}, MiB.\n")
    print("| program | " + " | ".join(kinds) + " |")
    print("|---|" + "---|" * len(kinds))
    for name in names:
        print(f"| {name} | " + " | ".join(f"{max(peaks[(name, k)]) / 1024:.1f}" for k in kinds) + " |")


if __name__ == "__main__":
    main()
