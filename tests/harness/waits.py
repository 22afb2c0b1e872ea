"""Waits that follow the game, not the clock, for every harness.

A wait on the game ends when what it waits for is there, or when the game is
plainly idle on something else: neither what is observed (a picture, a page's
value) nor the game's own activity (its wake-ups and CPU time, a page's timer
callbacks) changed for QUIET seconds. A slow or busy machine makes a wait
longer, never a failure; only LIMIT bounds it, for a game that never settles.

    picture, ok = until(app.screenshot, lambda p: is_the_state(p), activity=app.activity, least=6.0)
    picture, ok = steady(app.screenshot, lambda p: is_the_state(p), activity=app.activity, duration=2.0)

`least` is how long the wait lasts at the least before an idle game counts as
settled (what a quiet machine needs, the harness's old fixed wait); `duration`
is how long a picture must stay as it is, counted from the last thing the game
did, so that input the game takes late is still seen to change nothing.

process_activity(pid) is the activity of a program of ours: the voluntary
context switches of its threads (each one a sleep that ended) and its CPU time.
withheld(pids) is how long the machine kept those processes from running when
they could: what a timing of the game may be late by on a busy machine, and
never more (0 on a quiet one).
"""

import hashlib
import os
import time

LIMIT = 300.0         # seconds: no wait on the game lasts longer
QUIET = 3.0           # seconds of nothing new after which a game is taken to be at rest
STEADY_LIMIT = 120.0  # seconds: the longest a still picture is watched while the game keeps busy


def _token(value):
    """What is compared of an observation: a picture's digest with its shape, or the value itself."""
    tobytes = getattr(value, "tobytes", None)
    if tobytes is not None:
        return getattr(value, "shape", None), hashlib.sha1(tobytes()).digest()
    return repr(value)


def until(observe, done, activity=None, least=0.0, quiet=QUIET, limit=LIMIT, interval=0.03):
    """Observes until done(observation) holds: (observation, True). (the last observation, False) once at least
    `least` seconds passed and the game is plainly idle on a wrong one (the observation and activity() the same
    for `quiet` seconds, over three observations or more), or after `limit` seconds."""
    start = time.monotonic()
    last, changed, same = None, start, 0
    while True:
        observation = observe()
        if done(observation):
            return observation, True
        now = time.monotonic()
        token = (_token(observation), activity() if activity else None)
        if token != last:
            last, changed, same = token, now, 0
        else:
            same += 1
        if now - start >= limit or (now - start >= least and now - changed >= quiet and same >= 3):
            return observation, False
        time.sleep(interval)


def steady(observe, same, activity=None, duration=1.0, limit=STEADY_LIMIT, interval=0.1):
    """Observes while same(observation) holds until `duration` seconds have passed since the game last did
    anything (since the start where the harness knows no activity), over three observations or more: (the last
    observation, True); the first observation that differs and False. A game busy for `limit` seconds with the
    picture unchanged ends the watch too, as a picture that stayed."""
    start = time.monotonic()
    last, since, seen = (activity() if activity else None), start, 0
    while True:
        observation = observe()
        seen += 1
        if not same(observation):
            return observation, False
        now = time.monotonic()
        if activity:
            current = activity()
            if current != last:
                last, since = current, now
        if (now - since >= duration and seen >= 3) or now - start >= limit:
            return observation, True
        time.sleep(interval)


def wakeups(pid):
    """The voluntary context switches of all of the process's threads: each one a sleep that ended."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def process_activity(pid):
    """The voluntary context switches of all of the process's threads and its CPU clock ticks; None once it
    has ended."""
    try:
        switches = wakeups(pid)
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return switches, int(fields[11]) + int(fields[12])
    except (OSError, ValueError, IndexError):
        return None


def activity_of(alive):
    """The activity function of a process (process_activity), or None where there is no process to follow."""
    return (lambda: process_activity(alive.pid)) if alive is not None else None


def until_found(find, alive, least, interval):
    """Observes find() until it returns something or `alive` (a process, or None) ends: (what was found, whether
    the process ended). Past `least` seconds the wait goes on while `alive` is busy, up to LIMIT."""
    def look():
        return find(), alive is not None and alive.poll() is not None

    (found, ended), _ = until(look, lambda seen: seen[0] or seen[1], activity_of(alive), least=least,
                              interval=interval)
    return found, ended


def settle(observe, activity=None, quiet=0.3):
    """The observation once it and the game's activity have stayed the same for `quiet` seconds (over three
    observations or more), or the last one at LIMIT."""
    return until(observe, lambda _: False, activity, least=quiet, quiet=quiet, interval=0.05)[0]


def withheld(pids):
    """The seconds that the threads of these processes have waited, runnable, for a processor so far
    (/proc/PID/task/TID/schedstat): the share of a delay that the machine's other work caused. A process that
    has gone counts no more."""
    total = 0
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[1])
            except (OSError, ValueError, IndexError):
                continue
    return total / 1e9
