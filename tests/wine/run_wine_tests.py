#!/usr/bin/python3
"""The Windows program, zarno.exe of a cross build, played under Wine on a private X server.

    tests/wine/run.sh <cross-build-dir> [test names, e.g. test_timers.TestTimers]

The shared scenarios of every front end (test_conformance.py: exact pictures of
the client area at the start and after every step of the winning games, the
eatings, taking moves back, the restarts, the double click, the pointer, the
help box and what a screen reader is told); the click rules, the success
message and the icon; and what only the Windows
program has: its window's styles and place as Windows sees them (asked by a
small probe run in the same Wine session), the help box taking the clicks and
keys given meanwhile, the error box of a program whose wolf picture is
missing, and a clean end when the window is closed; what a screen reader gets
through UI Automation (the window's element read back by Wine's own client
calls, and with the tests' stand-in uiautomationcore.dll every word said and
the state described after each step of a short game); the
crossing's frames as the game paints them (Wine's trace of its calls, each
stamped with Wine's clock), also while the system runs a message loop of its
own (the title bar or the close box held down, the system menu open); the
backend's own timer schedule, printed by a probe program with a timer and no
work; and, through Wine's call trace, when the program asks for a finer
system timer period. A timing may be later than on a quiet machine by no more
than the machine kept the game, Wine's server and the X server from running
when they could (their threads' waits for a processor, none on a quiet one). Then the
same prefix at 192 dots per inch (LogPixels): the window twice as large, its
pictures exactly those painted for twice the size, a winning game played at
doubled coordinates. Last, 1920 dots per inch on the 1024 x 768 screen, where
no factor but 1 fits: the client area still the whole picture, neither widened
to the title bar's smallest width nor cut to the screen.

Wine runs in a prefix of its own under the build directory, without a window
manager (so Wine draws the window's frame itself, and the client area lies at
an offset inside the X window). Only processes started here are ended: the
programs by their ids, Wine's by `wineserver -k` of that prefix.
The tests are unittest's (test_*.py here, run in the order below, on one session of Wine: checks.py); each check
is a subtest. Prints one line per check and closes with "N passed, N failed".
"""

import sys
import time

import checks
import test_conformance
import test_dpi
import test_error_box
import test_game
import test_screen_reader
import test_timers

# In this order: the games on the 96 dpi screen share its X server, ended before the screens at other dpi.
MODULES = [test_game, test_screen_reader, test_conformance, test_error_box, test_timers, test_dpi]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    session = checks.open_session(argv[1])
    missing = session.missing()
    if missing:
        for path in missing:
            print(f"{path} is missing: build the cross build first", file=sys.stderr)
        print("0 passed, 1 failed")
        return 1
    started = time.monotonic()
    session.prepare()
    print(f"info: Wine prefix ready in {time.monotonic() - started:.1f} s")
    try:
        failed = checks.run(MODULES, argv[2:])
    finally:
        session.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
