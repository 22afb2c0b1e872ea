#!/usr/bin/python3
"""The harnesses' waits (harness.waits) against a stand-in game whose pictures and activity are scripted on a
clock of the test's own, which only the waits' sleeps move: a wait ends on the right picture, gives up only once
the game is idle on a wrong one (however long it stays busy first), and a still picture is watched from the
game's last activity on. However busy the machine, the times are the same."""

import os
import sys
import time
import unittest

from harness import waits

QUIET = 0.2   # the stand-in's quiet, far shorter than the harnesses' own
LIMIT = 3.0


class Clock:
    """time as the waits see it: the clock stands still but for their sleeps, and each look costs a millisecond."""

    def __init__(self):
        self.t = 1000.0

    def monotonic(self):
        self.t += 0.001
        return self.t

    def sleep(self, seconds):
        self.t += seconds


class Game:
    """Shows picture `pictures(t)` and has done `work(t)` at t seconds after its start, on the clock."""

    def __init__(self, clock, pictures, work=lambda t: 0):
        self.clock = clock
        self.start = clock.t
        self.pictures, self.work = pictures, work

    def now(self):
        return self.clock.t - self.start

    def shot(self):
        return self.pictures(self.now())

    def activity(self):
        return self.work(self.now())


class ClockCase(unittest.TestCase):
    def setUp(self):
        self.clock = Clock()
        saved, waits.time = waits.time, self.clock
        self.addCleanup(setattr, waits, "time", saved)


class UntilTest(ClockCase):
    # (what, pictures, work, least, ends ok, earliest end, latest end)
    CASES = [
        ("the right picture at once", lambda t: "docked", lambda t: 0, 1.0, True, 0.0, 0.01),
        ("the right picture after a slow crossing", lambda t: "docked" if t > 1.0 else f"river {int(t * 20)}",
         lambda t: int(t * 20), 0.1, True, 1.0, 1.2),
        # A game still at work on the same picture (a late tick, a picture still loading) is waited for.
        ("a busy game on an unchanging picture, then the right one", lambda t: "docked" if t > 1.2 else "river",
         lambda t: int(t * 50), 0.1, True, 1.2, 1.4),
        ("an idle game on a wrong picture: given up after its quiet", lambda t: "river", lambda t: 0, 0.0, False,
         QUIET, QUIET + 0.2),
        ("an idle game on a wrong picture: never before `least`", lambda t: "river", lambda t: 0, 0.8, False,
         0.8, 1.0),
        ("a game that settles on a wrong picture: given up a quiet after it settled",
         lambda t: "wrong" if t > 0.7 else f"river {int(t * 20)}", lambda t: min(int(t * 20), 14), 0.0, False,
         0.7 + QUIET, 0.7 + QUIET + 0.2),
        ("a game busy for ever on a wrong picture: given up at the limit", lambda t: "river", lambda t: int(t * 50),
         0.0, False, LIMIT, LIMIT + 0.2),
    ]

    def test_until(self):
        for what, pictures, work, least, ok, earliest, latest in self.CASES:
            with self.subTest(what):
                game = Game(self.clock, pictures, work)
                picture, done = waits.until(game.shot, lambda p: p == "docked", game.activity, least=least,
                                            quiet=QUIET, limit=LIMIT, interval=0.01)
                took = game.now()
                self.assertEqual(done, ok, picture)
                self.assertEqual(picture == "docked", ok)
                self.assertGreaterEqual(took, earliest)
                self.assertLessEqual(took, latest)

    def test_pictures_compared_by_their_pixels(self):
        # Two pictures alike but not the same object are the same picture; a game showing them is idle.
        pixels = bytearray(100)
        game = Game(self.clock, lambda t: memoryview(bytes(pixels)))
        _, done = waits.until(game.shot, lambda p: False, quiet=QUIET, limit=LIMIT, interval=0.01)
        self.assertFalse(done)
        self.assertLess(game.now(), QUIET + 0.2)


class SteadyTest(ClockCase):
    # (what, pictures, work, duration, stayed, earliest end, latest end)
    CASES = [
        ("an idle game: the duration from the start", lambda t: "still", lambda t: 0, 0.3, True, 0.3, 0.45),
        # Input taken late (the game busy for 0.5 s) is watched for the whole duration after it.
        ("a game busy a while: the duration from its last activity", lambda t: "still",
         lambda t: min(int(t * 50), 25), 0.3, True, 0.8, 0.95),
        ("a change the game makes late is seen", lambda t: "moved" if t > 0.6 else "still",
         lambda t: min(int(t * 50), 35), 0.3, False, 0.6, 0.7),
    ]

    def test_steady(self):
        for what, pictures, work, duration, stayed, earliest, latest in self.CASES:
            with self.subTest(what):
                game = Game(self.clock, pictures, work)
                picture, same = waits.steady(game.shot, lambda p: p == "still", game.activity, duration,
                                             limit=LIMIT, interval=0.01)
                took = game.now()
                self.assertEqual(same, stayed, picture)
                self.assertGreaterEqual(took, earliest)
                self.assertLessEqual(took, latest)


class ProcessTest(unittest.TestCase):
    def test_activity_follows_a_process_and_ends_with_it(self):
        before = waits.process_activity(os.getpid())
        time.sleep(0.05)  # a sleep that ends: one more voluntary context switch
        after = waits.process_activity(os.getpid())
        self.assertGreater(after[0], before[0])
        self.assertIsNone(waits.process_activity(2 ** 22 + 1))   # above the kernel's largest process id

    def test_withheld_counts_only_what_is_there(self):
        mine = waits.withheld([os.getpid()])
        self.assertGreaterEqual(mine, 0.0)
        self.assertEqual(waits.withheld([2 ** 22 + 1]), 0.0)
        self.assertGreaterEqual(waits.withheld([os.getpid(), os.getpid()]), 2 * mine)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
