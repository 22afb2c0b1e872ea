"""When the crossing's frames come: as the game paints them (Wine's call trace of its paints, each stamped with
Wine's clock), also while the system runs a message loop of its own (the title bar or the close box held down, the
system menu open); the backend's own timer schedule, printed by a probe program with a timer and no work; and when
the program asks for a finer system timer period.

A timing may be later than on a quiet machine by no more than the machine kept the game, Wine's server and the X
server from running when they could (their threads' waits for a processor, none on a quiet one).
"""

import os
import re
import subprocess
import time

from harness.compose import differences
from game import LEFT_FERRYMAN, RIGHT_FERRYMAN, START, ZONES, Frames, Game, boat_at, loaded, now_ms
from harness import waits


def check_crossing_frames(game, checks):
    """A crossing shows 30 frames, ticks 1 to 30 no sooner than 29 whole intervals apart, as the game paints them.

    Part of each interval is the tick's own work (the timer is switched on
    again after it), so the span is printed; the backend's share of it is
    measured by check_timer_schedule."""
    spans = []
    for point, then in [(RIGHT_FERRYMAN, boat_at(START, "left")), (LEFT_FERRYMAN, START)]:
        frames = Frames(game)
        game._gap()
        clicked = now_ms()
        game.app.click(*point)
        game.last_click = time.monotonic()
        game.expect(f"crossing frames: the crossing arrives ({then.boat})", then)
        # The arrival's frame is painted before it shows: the trace holds every frame by now.
        ticks = frames.since(clicked)
        taken = frames.released(clicked)
        span = (ticks[-1] - ticks[0]) / 1000 if len(ticks) == 30 else None
        spans.append(span)
        gaps = [b - a for a, b in zip(ticks, ticks[1:])]
        print(f"info: crossing frames {len(ticks)}, the first {ticks[0] - taken if ticks and taken else '-'} ms "
              f"after the game took the click ({taken - clicked if taken else '-'} ms after it was given), ticks 1 "
              f"to 30 in {span} s, gaps {min(gaps, default=0)}-{max(gaps, default=0)} ms, "
              f"load {os.getloadavg()[0]:.1f}")
    # The frames' times are whole milliseconds of Wine's clock.
    checks.check("crossing frames: 30 frames, ticks 1 to 30 no sooner than 29 intervals of 50 ms",
                  all(span is not None and span >= 1.449 for span in spans), f"spans {spans}")


def check_timer_schedule(server, wine, probe, checks):
    """The backend's own timer schedule (a probe program with a 50 ms timer and no work):
    no tick before its interval on the loop's clock, 29 intervals in 1.450 s +- 0.010, later by no more than
    the machine kept the probe and its servers from running meanwhile."""
    def measure():
        """The probe's waits (us), how long the machine withheld it in its last span of 29 intervals (s), and
        whether the machine is busy."""
        env = dict(wine.env, DISPLAY=server.name)
        proc = subprocess.Popen([wine.loader, probe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        others = [server.proc.pid, *wine.server_pids()]
        # When each share was seen: the probe prints its ticks and ends at once after the last.
        seen = []
        while proc.poll() is None and (not seen or seen[-1][0] - seen[0][0] < waits.LIMIT):
            seen.append((time.monotonic(), waits.withheld([proc.pid, *others])))
            time.sleep(0.02)
        out = proc.communicate()[0] if proc.poll() is not None else ""
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        ticks = [int(line.split()[2]) for line in out.splitlines() if line.startswith("tick ")]
        span = sum(ticks[1:]) / 1e6
        # The probe's own share is gone with it: the last reading of it counts, the servers' too.
        began = [share for at, share in seen if at <= seen[-1][0] - span - 0.05] if seen else []
        withheld = seen[-1][1] - (began[-1] if began else 0) if seen else 0.0
        return ticks, withheld, loaded() or any(t > 52000 for t in ticks)

    def on_time(ticks, withheld):
        span = sum(ticks[1:]) / 1e6
        return len(ticks) == 30 and 1.440 <= span <= 1.460 + withheld

    ticks, withheld, busy = measure()
    if not on_time(ticks, withheld) and busy:
        print(f"info: the timer's 29 intervals took {sum(ticks[1:]) / 1e6:.4f} s on a busy machine (withheld "
              f"{withheld:.3f} s); measured again")
        ticks, withheld, busy = measure()
    span = sum(ticks[1:]) / 1e6
    late = sorted(t - 50000 for t in ticks)
    if ticks:
        print(f"info: the timer's waits beyond 50 ms: median {late[len(late) // 2]} us, least {late[0]} us, "
              f"most {late[-1]} us; ticks 1 to 30 in {span:.4f} s, the machine withheld {withheld:.3f} s, "
              f"load {os.getloadavg()[0]:.1f}")
    checks.check("timer schedule: 30 ticks, none before its 50 ms", len(ticks) == 30 and min(ticks) >= 50000,
                  f"{len(ticks)} ticks, shortest {min(ticks, default=0)} us")
    checks.check("timer schedule: ticks 1 to 30 in 1.450 s +- 0.010 (later by no more than the machine withheld "
                  "from it)", on_time(ticks, withheld), f"{span:.4f} s, {withheld:.3f} s withheld")


class TitleBarHold:
    """What was seen while the title bar was held during a crossing."""

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def docked_on_time(self):
        """1.50 s +- 0.05, and later by no more than the machine kept the game and its servers from running."""
        return self.docked is not None and 1.45 <= self.docked <= 1.55 + self.withheld


def hold_title_bar(game, state):
    """Sends the boat across from where it lies in `state`, holds the title bar for 2 s meanwhile
    and lets go; the crossing is waited for. The client area's pictures are taken all the while it is held."""
    frames = Frames(game)
    where = game.server.position(game.app.window)
    game._gap()
    busy = game.busy()
    clicked = now_ms()
    game.app.click(*(LEFT_FERRYMAN if state.boat == "left" else RIGHT_FERRYMAN))
    time.sleep(0.05)
    game.server.move_to(*game.title_bar_point())
    game.server.button(True)
    pressed = now_ms()
    shots = []  # from 0.3 s into the hold, while the boat still crosses
    time.sleep(0.3)
    while now_ms() - pressed < 2000:
        shots.append(game.app.screenshot().tobytes())
        time.sleep(0.1)
    game.server.button(False)
    released = now_ms()
    game.last_click = time.monotonic()
    arrived = boat_at(state, "right" if state.boat == "left" else "left")
    game.app.wait_picture(lambda p: not differences(p, game.composer.client(arrived), arrived.message, game.band),
                          timeout=3)
    ticks = frames.since(clicked)
    taken = frames.released(clicked)
    withheld = game.busy() - busy
    # From the game's own taking of the click (its WM_LBUTTONUP) to its docked frame, both on Wine's clock.
    docked = (ticks[-1] - taken) / 1000 if ticks and taken else None
    print(f"info: title bar held {(released - pressed) / 1000:.2f} s, {len(shots)} pictures taken meanwhile; "
          f"docked frame {docked} s after the game took the click; the machine withheld {withheld:.3f} s")
    return TitleBarHold(arrived=arrived, pictures=len(set(shots)), ticks=ticks, withheld=withheld,
                        during=[t for t in ticks if pressed <= t < released], docked=docked,
                        stayed=game.server.position(game.app.window) == where)


def check_system_loops(game, checks):
    """A crossing goes on while the system runs a message loop of its own: the title bar or the
    close box held down, the system menu open."""
    # The title bar held for 2 s: the whole crossing comes to its end meanwhile.
    seen = hold_title_bar(game, START)
    if not seen.docked_on_time() and loaded():
        # A busy machine delays Wine's wake-ups: the crossing back is measured once more.
        print(f"info: docked {seen.docked} s after the click on a busy machine; measured again")
        seen = hold_title_bar(game, seen.arrived)
    arrived = seen.arrived
    game.expect("title bar held: the crossing arrives", arrived, timeout=3)
    checks.check("title bar held: the boat moves on the screen while it is held (two pictures of it differ)",
                  seen.pictures >= 2, f"{seen.pictures} distinct pictures")
    checks.check("title bar held: 30 frames, 25 or more of them while it is held",
                  len(seen.ticks) == 30 and len(seen.during) >= 25,
                  f"{len(seen.ticks)} frames, {len(seen.during)} while held")
    checks.check("title bar held: the docked frame 1.50 s +- 0.05 after the game took the click (later by no "
                  "more than the machine withheld from it)", seen.docked_on_time(),
                  f"{seen.docked} s")
    checks.check("title bar held: the window stays where it was", seen.stayed)

    # The close box held (and let go elsewhere, so the window stays), the system menu opened by its icon.
    geometry = game.app.window.get_geometry()
    wx, wy = game.server.position(game.app.window)
    corner = game.app.client_offset[1] // 2
    state = arrived
    for name, point, let_go in [
        ("close box held", (wx + geometry.width - corner, wy + corner),
         lambda: (game.server.move_to(*game.app.root_point(*ZONES.nowhere())), game.server.button(False))),
        ("system menu open", (wx + corner, wy + corner), lambda: game.server.key("Escape")),
    ]:
        frames = Frames(game)
        game._gap()
        game.app.click(*(LEFT_FERRYMAN if state.boat == "left" else RIGHT_FERRYMAN))
        time.sleep(0.05)
        game.server.move_to(*point)
        game.server.button(True)
        if name == "system menu open":
            game.server.button(False)
        opened, busy = now_ms(), game.busy()
        time.sleep(1.0)
        closed, withheld = now_ms(), game.busy() - busy
        let_go()
        game.last_click = time.monotonic()
        during = len([t for t in frames.since(opened) if t < closed])
        # 15 frames a second of the time the machine let the game and its servers run.
        given = max(0.0, (closed - opened) / 1000 - withheld)
        state = boat_at(state, "right" if state.boat == "left" else "left")
        checks.check(f"{name}: the boat moves meanwhile (15 or more frames in 1 s, of the time the machine gave it)",
                      during >= 15 * min(1.0, given), f"{during} frames, {withheld:.3f} s withheld")
        game.expect(f"{name}: the crossing arrives", state, timeout=3)
    checks.check("the window is still open", game.app.alive())
    if state != START:
        game.click(LEFT_FERRYMAN)
        game.expect("back at the start", START)


def check_timer_period(server, wine, probe, exe, checks):
    """The finer system timer period is asked for while a crossing runs, and given back: an idle game holds none.

    Wine's call trace (relay) of the two winmm functions shows each call, stamped with Wine's clock as the
    crossing's frames are: asked for before its first frame, given back after its last."""
    game = Game(server, wine, probe, exe, checks, env=wine.trace())
    begin = re.compile(r"^(\d+)\.(\d{3}):[0-9a-f]+:Call winmm\.timeBeginPeriod\(00000001\)", re.M)
    end = re.compile(r"^(\d+)\.(\d{3}):[0-9a-f]+:Call winmm\.timeEndPeriod\(00000001\)", re.M)

    try:
        game.expect("timer period: the first picture", START, timeout=5)
        time.sleep(1.0)
        frames = Frames(game)
        at_rest = len(begin.findall(game.app.stderr_text())), len(end.findall(game.app.stderr_text()))
        clicked = now_ms()
        game.click(RIGHT_FERRYMAN)
        game.expect("timer period: the crossing arrives", boat_at(START, "left"))
        # Given back as the loop next waits with no timer running: at once on a quiet machine.
        waits.until(lambda: frames.times(end, clicked), bool, game.app.activity, least=0.5)
        time.sleep(0.5)
        begun, ended, ticks = frames.times(begin, clicked), frames.times(end, clicked), frames.since(clicked)
        checks.check("timer period: an idle game asks for none, a crossing asks once before its first frame and "
                      "gives it back after its last",
                      at_rest == (0, 0) and len(begun) == 1 and len(ended) == 1 and len(ticks) == 30
                      and begun[0] <= ticks[0] and ended[0] >= ticks[-1],
                      f"(begin, end) calls at rest {at_rest}; in the crossing asked at {begun}, given back at "
                      f"{ended}, {len(ticks)} frames from {ticks[:1]} to {ticks[-1:]} (ms of Wine's clock)")
    finally:
        game.close()
