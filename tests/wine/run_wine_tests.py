#!/usr/bin/python3
"""The Windows program, zarno.exe of a cross build, played under Wine on a private X server.

    /usr/bin/python3 tests/wine/run_wine_tests.py <cross-build-dir>

The same checks as the end-to-end tests of the Linux program: exact pictures of
the client area at the start and after every step of a whole winning game, an
eating, the restart, the click rules and the icon; and what only the Windows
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
Prints one line per check and closes with "N passed, N failed".
"""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "tests"))

import numpy as np  # noqa: E402

from compose import PIECES, Composer, State, differences  # noqa: E402
from xdriver import App, DriverError, XServer  # noqa: E402
from games import HELP, eating, hint_game_by_keys, undo_game_by_keys, winning_game_by_clicks  # noqa: E402
from harness import waits  # noqa: E402
from harness.looks import Looks, keep_shot  # noqa: E402
from harness.oracle import GAMES, KEYS, game as game_steps, said_at_start  # noqa: E402
from zones import Zones  # noqa: E402

CAPTION = "ZARNO"
BOX_TITLE = "Zarno"
ZONES = Zones()
CLIENT = ZONES.client_size
SCREEN = (1024, 768)
CROSSING_TIMEOUT = 8.0  # thirty ticks of 50 ms, and Wine's slowness on a busy machine
CLICK_GAP = 0.6         # so that two clicks near one point are never taken for a double click

# Client points of the zones the game is played with, clear of the other zones.
RESTART = ZONES.point("ZnovuImage")
RIGHT_GOAT, RIGHT_WOLF = (ZONES.point(z) for z in ("PravyKozaImg", "PravyVlkImg"))
LEFT_GOAT = ZONES.point("LavyKozaImg")
RIGHT_FERRYMAN, LEFT_FERRYMAN = ZONES.point("PravyChodImg"), ZONES.point("LavyChodImg")
RIGHT_CARGO = ZONES.point("Image2")
# The calls Wine's trace shows of a traced game (besides every message its window takes): its paints and its
# asking for a finer timer period; the trace's setting for it, each line stamped with Wine's clock.
RELAYED = "gdi32.StretchDIBits;winmm.timeBeginPeriod;winmm.timeEndPeriod"
TRACED = "-all,+timestamp,+relay"
# The game whose words a screen reader is told, with the state described after each step.
ALOUD = "a short game aloud"
# How many times over the screen reader's check reads the window through Wine's UI Automation.
REREADS = 10


class Failed(AssertionError):
    pass


class Results:
    def __init__(self, failures_dir):
        self.passed = 0
        self.failed = 0
        self.failures_dir = failures_dir

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"PASS {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}" + (f": {detail}" if detail else ""))
        sys.stdout.flush()
        return ok

    def save(self, name, picture):
        return keep_shot(picture, "".join(c if c.isalnum() else "_" for c in name), self.failures_dir)


class Wine:
    """A Wine prefix of our own, made once under the build directory."""

    def __init__(self, work):
        self.prefix = os.path.join(work, "prefix")
        loader = "/usr/lib/wine/wine64"
        self.loader = loader if os.access(loader, os.X_OK) else shutil.which("wine")
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        if self.loader.endswith("wine64"):
            self.env["WINELOADER"] = self.loader
        self.env.pop("DISPLAY", None)

    def run(self, *args, display=None, timeout=60):
        env = dict(self.env)
        if display:
            env["DISPLAY"] = display
        return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout)

    def prepare(self):
        marker = os.path.join(self.prefix, ".zarno-ready")
        if os.path.exists(marker):
            return
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.prefix)
        self.run("wineboot", "-i", timeout=300)
        # Without a window manager the managed mode waits 2 s on every window that closes.
        self.run(self.loader, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                 "/d", "N", "/f")
        self.run("wineserver", "-w", timeout=120)
        with open(marker, "w"):
            pass

    def server_pids(self):
        """The processes of this prefix's wineserver."""
        pids = []
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and open(f"/proc/{entry}/comm").read().startswith("wineserver"):
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        if b"WINEPREFIX=" + self.prefix.encode() + b"\0" in f.read():
                            pids.append(int(entry))
            except OSError:
                continue
        return pids

    def trace(self):
        """Sets which calls the trace of a traced game shows (RELAYED); the environment of a traced game."""
        self.run(self.loader, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
                 "/d", RELAYED, "/f")
        return dict(self.env, WINEDEBUG=TRACED)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)


class Probe:
    def __init__(self, wine, exe, display):
        self.wine, self.exe, self.display = wine, exe, display

    def ask(self, question, caption, *more):
        # However busy the machine, a question is answered within seconds; a probe that hangs ends after two
        # minutes.
        out = self.wine.run(self.wine.loader, self.exe, question, caption, *more, display=self.display,
                            timeout=120).stdout
        facts = {}
        for line in out.splitlines():
            key, sep, value = line.partition("=")
            if sep:
                facts[key.strip()] = value.strip()
        return facts


class Game:
    """zarno.exe (or a variant) running under Wine, driven through its client area."""

    def __init__(self, server, wine, probe, exe, results, env=None, scale=1):
        self.server, self.wine, self.probe, self.results = server, wine, probe, results
        self.scale = scale
        self.composer = Composer(os.path.join(SOURCE, "resources"), scale)
        self.band = self.composer.band_mask()
        self.last_click = 0.0
        started = time.monotonic()
        self.app = App(server, [wine.loader, exe], CAPTION, self.composer.size, env=env or wine.env, timeout=30)
        self.looks = Looks(self.app.screenshot, self.composer, self.app.activity)
        self.start_seconds = time.monotonic() - started
        self.facts = probe.ask("window", CAPTION)
        left, top, _, _ = (int(v) for v in self.facts["window_rect"].split(","))
        cx, cy = (int(v) for v in self.facts["client_origin"].split(","))
        self.app.client_offset = (cx - left, cy - top)

    # ------------------------------------------------------------ input

    def _gap(self):
        wait = self.last_click + CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)

    def click(self, point):
        """A click at a client point: at a factor, on the last screen pixel of that client pixel."""
        self._gap()
        self.app.click(*(v * self.scale + self.scale - 1 for v in point))
        self.last_click = time.monotonic()

    def press_release(self, pressed_at, released_at):
        self._gap()
        self.app.press(*pressed_at)
        time.sleep(0.1)
        self.app.release(*released_at)
        self.last_click = time.monotonic()

    def double_click(self, point):
        self._gap()
        self.app.click(*point)
        time.sleep(0.05)
        self.app.click(*point)
        self.last_click = time.monotonic()

    # ------------------------------------------------------------ looks

    def expect(self, name, state, timeout=CROSSING_TIMEOUT, settle=0.0):
        """Checks that the client area comes to show `state` exactly (the letters of a message aside)."""
        if settle:
            time.sleep(settle)
        picture, detail = self.looks.wait(state, timeout, interval=0.05)
        if detail:
            detail += "; seen " + self.results.save(name, picture)
            self.results.save(name + " expected", self.composer.client(state))
        return self.results.check(name, not detail, detail)

    def stays(self, name, state, seconds=1.0):
        """Checks that the client area shows `state` all the while for some seconds: nothing happened."""
        picture, detail = self.looks.stays(state, seconds)
        if detail:
            detail += "; seen " + self.results.save(name, picture)
        return self.results.check(name, not detail, detail)

    def play(self, steps, act, prefix, seconds=1.0):
        """Acts each step's action and checks its state (or, when it changes nothing, that the picture stays for
        `seconds`), each check named with the prefix; False from the first that fails."""
        return Looks.play(steps, act, lambda state, what: self.expect(prefix + what, state),
                          lambda state, what: self.stays(prefix + what, state, seconds))

    def busy(self):
        """How long so far the machine kept the game, Wine's server and the X server from running when they
        could (harness.waits.withheld)."""
        return waits.withheld([self.app.pid, self.server.proc.pid, *self.wine.server_pids()])

    def title_bar_point(self):
        """A root point in the middle of the title bar, which Wine draws itself."""
        geometry = self.app.window.get_geometry()
        wx, wy = self.server.position(self.app.window)
        return wx + geometry.width // 2, wy + self.app.client_offset[1] // 2

    def close(self):
        """Closes the window as its close box does; returns the program's exit status, or None."""
        self.probe.ask("close", CAPTION)
        try:
            return self.app.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            return None
        finally:
            self.app.close()

    def stop(self):
        self.app.close()


class Frames:
    """The crossing's frames as the game paints them, each at the time Wine's call trace gives it.

    The game runs with Wine's trace of the calls RELAYED names (WINEDEBUG=TRACED): each WM_PAINT of its window
    copies what it presented with one StretchDIBits, and each line of the trace carries the time of the call on
    Wine's clock, milliseconds of CLOCK_MONOTONIC_RAW, the clock of now_ms(). The game's own record, read after
    the fact: however late this harness looks, it misses no frame and shifts none.
    """

    PAINT = re.compile(r"^(\d+)\.(\d{3}):[0-9a-f]+:Call gdi32\.StretchDIBits\(", re.M)
    RELEASE = re.compile(r"^(\d+)\.(\d{3}):[0-9a-f]+:Call window proc [0-9a-fA-F]+ \([^)]*msg=WM_LBUTTONUP,", re.M)

    def __init__(self, game):
        self.game = game
        self.start = len(game.app.stderr_text())

    def times(self, pattern, ms):
        """The times of the trace's lines that `pattern` finds from `ms` on."""
        text = self.game.app.stderr_text()[self.start:]
        return [t for t in (int(a) * 1000 + int(b) for a, b in pattern.findall(text)) if t >= ms]

    def since(self, ms):
        """The times of the frames painted from `ms` on."""
        return self.times(self.PAINT, ms)

    def released(self, ms):
        """When the game took the first release of the left button from `ms` on (its WM_LBUTTONUP), or None."""
        times = self.times(self.RELEASE, ms)
        return times[0] if times else None


def now_ms():
    """Milliseconds of CLOCK_MONOTONIC_RAW, the clock of Wine's trace."""
    return int(time.clock_gettime(time.CLOCK_MONOTONIC_RAW) * 1000)


def loaded():
    """Whether the machine is visibly busy: a load above a quarter of its cores."""
    return os.getloadavg()[0] > (os.cpu_count() or 1) / 4


START = State()


def boat_at(state, bank):
    """`state` after the boat arrived at `bank`: its piece goes ashore there."""
    side = set(state.left if bank == "left" else state.right)
    if state.cargo:
        side.add(state.cargo)
    return state.copy(boat=bank, cargo=None, **{bank: side})


def load(state, piece):
    side = set(state.left if state.boat == "left" else state.right)
    side.discard(piece)
    return state.copy(cargo=piece, **{state.boat: side})


# ---------------------------------------------------------------- the checks

def check_window(game, results):
    facts = game.facts
    expected = {
        "caption": CAPTION,
        "client_size": f"{CLIENT[0]}x{CLIENT[1]}",
        "caption_bar": "1", "system_menu": "1", "thick_frame": "0", "minimize_box": "0", "maximize_box": "0",
        "layered": "1", "alpha": "255", "alpha_flag": "1", "color_key_flag": "0",
        "double_clicks": "1", "visible": "1",
    }
    wrong = {k: (facts.get(k), v) for k, v in expected.items() if facts.get(k) != v}
    results.check("window settings as Windows sees them", not wrong,
                  ", ".join(f"{k} is {seen}, not {want}" for k, (seen, want) in wrong.items()))

    left, top, right, bottom = (int(v) for v in facts["window_rect"].split(","))
    dx, dy = (int(v) for v in facts["desktop_origin"].split(","))
    dw, dh = (int(v) for v in facts["desktop_size"].split("x"))
    want = (dx + max(0, (dw - (right - left)) // 2), dy + max(0, (dh - (bottom - top)) // 2))
    results.check("window centred on the desktop", (left, top) == want, f"at {(left, top)}, expected {want}")
    geometry = game.app.window.get_geometry()
    xpos = game.server.position(game.app.window)
    results.check("the X window is the whole window, where Windows puts it",
                  (xpos, (geometry.width, geometry.height)) == ((left, top), (right - left, bottom - top)),
                  f"X window {geometry.width}x{geometry.height} at {xpos}")

    prop = game.app.window.get_full_property(game.server.atom("_NET_WM_ICON"), 0)
    values = np.array(prop.value if prop else [], dtype=np.uint64)
    icons, i = {}, 0
    while i + 2 <= len(values):
        w, h = int(values[i]), int(values[i + 1])
        icons[(w, h)] = values[i + 2:i + 2 + w * h].astype(np.uint32).reshape(h, w)
        i += 2 + w * h
    boat = game.composer.picture("lodka").astype(np.uint32)
    bh, bw = boat.shape[:2]
    argb = 0xFF000000 | (boat[:, :, 0] << 16) | (boat[:, :, 1] << 8) | boat[:, :, 2]
    icon = icons.get((bw, bh))
    results.check("window icon: the boat on white, every pixel opaque", icon is not None and np.array_equal(icon, argb),
                  f"icons {sorted(icons)}" if icon is None else f"{int(np.count_nonzero(icon != argb))} pixels differ")


def check_idle(game, results):
    before = game.app.cpu_seconds()
    time.sleep(2.0)
    used = game.app.cpu_seconds() - before
    results.check("an idle game uses no CPU", used < 0.2, f"{used:.2f} s of CPU in 2 s")


def check_crossing_frames(game, results):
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
    results.check("crossing frames: 30 frames, ticks 1 to 30 no sooner than 29 intervals of 50 ms",
                  all(span is not None and span >= 1.449 for span in spans), f"spans {spans}")


def check_timer_schedule(server, wine, probe, results):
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
    results.check("timer schedule: 30 ticks, none before its 50 ms", len(ticks) == 30 and min(ticks) >= 50000,
                  f"{len(ticks)} ticks, shortest {min(ticks, default=0)} us")
    results.check("timer schedule: ticks 1 to 30 in 1.450 s +- 0.010 (later by no more than the machine withheld "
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


def check_system_loops(game, results):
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
    results.check("title bar held: the boat moves on the screen while it is held (two pictures of it differ)",
                  seen.pictures >= 2, f"{seen.pictures} distinct pictures")
    results.check("title bar held: 30 frames, 25 or more of them while it is held",
                  len(seen.ticks) == 30 and len(seen.during) >= 25,
                  f"{len(seen.ticks)} frames, {len(seen.during)} while held")
    results.check("title bar held: the docked frame 1.50 s +- 0.05 after the game took the click (later by no "
                  "more than the machine withheld from it)", seen.docked_on_time(),
                  f"{seen.docked} s")
    results.check("title bar held: the window stays where it was", seen.stayed)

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
        results.check(f"{name}: the boat moves meanwhile (15 or more frames in 1 s, of the time the machine gave it)",
                      during >= 15 * min(1.0, given), f"{during} frames, {withheld:.3f} s withheld")
        game.expect(f"{name}: the crossing arrives", state, timeout=3)
    results.check("the window is still open", game.app.alive())
    if state != START:
        game.click(LEFT_FERRYMAN)
        game.expect("back at the start", START)


def check_timer_period(server, wine, probe, exe, results):
    """The finer system timer period is asked for while a crossing runs, and given back: an idle game holds none.

    Wine's call trace (relay) of the two winmm functions shows each call, stamped with Wine's clock as the
    crossing's frames are: asked for before its first frame, given back after its last."""
    game = Game(server, wine, probe, exe, results, env=wine.trace())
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
        results.check("timer period: an idle game asks for none, a crossing asks once before its first frame and "
                      "gives it back after its last",
                      at_rest == (0, 0) and len(begun) == 1 and len(ended) == 1 and len(ticks) == 30
                      and begun[0] <= ticks[0] and ended[0] >= ticks[-1],
                      f"(begin, end) calls at rest {at_rest}; in the crossing asked at {begun}, given back at "
                      f"{ended}, {len(ticks)} frames from {ticks[:1]} to {ticks[-1:]} (ms of Wine's clock)")
    finally:
        game.close()


def play_winning_game(game, prefix=""):
    """The winning game by clicks, then clicks after its end that change nothing; the state it ends in."""
    steps = winning_game_by_clicks(START)
    if not game.play(steps, lambda zone: game.click(ZONES.point(zone)), prefix + "winning game: ", seconds=2.0):
        return None
    s = steps[-1][2]
    assert s.left == set(PIECES)
    return s


def check_success_message(game, results):
    """The success message is red letters starting where the messages start."""
    picture = game.app.screenshot()
    red = np.all(picture == [255, 0, 0], axis=2) & game.band
    ys, xs = np.nonzero(red)
    ok = len(xs) > 200 and xs.min() <= 45 and ys.min() >= 443
    results.check("success message: red letters from client (39, 443)", ok,
                  f"{len(xs)} red pixels" + (f" from ({xs.min()}, {ys.min()})" if len(xs) else ""))


def check_eating(game):
    game.click(RESTART)
    game.expect("restart after success: the first picture again", START, timeout=5)
    # The goat eats the cabbage on the right bank the ferryman left; the game is over.
    steps = eating("the goat eats the cabbage", START)
    if not game.play(steps, lambda zone: game.click(ZONES.point(zone)), "eating: "):
        return
    game.click(LEFT_FERRYMAN)
    game.stays("after an eating a click on the ferryman does nothing", steps[-1][2], seconds=2.0)
    game.click(RESTART)
    game.expect("restart after an eating: the first picture again", START, timeout=5)


def check_click_rules(game):
    goat_loaded = load(START, "koza")
    game.click(RIGHT_GOAT)
    game.expect("click rules: load the goat", goat_loaded, timeout=5)
    game.click(ZONES.overlap("Image2", "PravyKapImg"))  # the cargo place lies over the cabbage zone and wins
    game.expect("click rules: a click where zones overlap goes to the later one (unload)", START, timeout=5)

    cases = [
        ("pressed on the goat, released on the wolf", RIGHT_GOAT, RIGHT_WOLF),
        ("pressed on the goat, released on no zone", RIGHT_GOAT, ZONES.nowhere()),
        ("pressed on no zone, released on the goat", ZONES.nowhere(), RIGHT_GOAT),
        ("pressed on the restart picture, released on the goat", RESTART, RIGHT_GOAT),
    ]
    for name, pressed_at, released_at in cases:
        game.press_release(pressed_at, released_at)
        game.stays("click rules: " + name + " clicks nothing", START, seconds=0.8)

    # The hat of the ferryman, above his zone, lies in the cabbage zone: it loads the cabbage, no crossing starts.
    ferryman = ZONES["PravyChodImg"]
    hat = (ferryman.left + ferryman.width // 2, ferryman.top - 6)
    if ZONES.at(*hat).name != "PravyKapImg":
        raise Failed(f"the point above the ferryman's zone, {hat}, is not in the cabbage zone")
    game.click(hat)
    game.expect("click rules: the ferryman's hat loads the cabbage", load(START, "kapusta"), timeout=5)
    game.stays("click rules: the ferryman's hat starts no crossing", load(START, "kapusta"), seconds=2.0)
    game.click(RIGHT_CARGO)
    game.expect("click rules: unload the cabbage", START, timeout=5)

    game.click(RIGHT_GOAT)
    game.expect("click rules: load the goat for a double click", goat_loaded, timeout=5)
    game.double_click(RIGHT_FERRYMAN)
    arrived = boat_at(goat_loaded, "left")
    game.expect("click rules: a double click on the ferryman crosses once", arrived)
    game.stays("click rules: ... and the boat stays at the far bank", arrived, seconds=2.0)
    game.double_click(LEFT_GOAT)
    game.expect("click rules: a double click loads the goat once", load(arrived, "koza"), timeout=5)
    game.click(RESTART)
    game.expect("click rules: restart", START, timeout=5)


def press_key(game, name, repeat=False):
    """The key of that X name, by its Windows key code (harness.oracle.KEYS), posted to the game's window."""
    game.probe.ask("key", CAPTION, hex(KEYS[name].vk), *(["repeat"] if repeat else []))


def play_with_keys(game):
    """A whole winning game with keys only, from the first picture; a repeat and the keys after the end do nothing,
    and N and F2 start a new game."""
    steps = [(s.what, s, s.state, s.still) for s in game_steps("winning game by keys", START)]
    game.play(steps, lambda step: press_key(game, step.key, step.repeat), "keys: ")


def play_undo_with_keys(game):
    """A short game with an eating taken back and made again, typed on the X server's keyboard, so that Wine
    reports the Ctrl and Shift keys held with a key as Windows does; then F2 for a new game."""
    game.server.focus(game.app.window)
    if not game.play(undo_game_by_keys(START), game.server.press_chord, "moves taken back: "):
        return
    press_key(game, "F2")
    game.expect("moves taken back: F2 starts a new game", START, timeout=5)


def play_hints(game):
    """H alone from the first picture to the success, each state on the way exact; then F2 for a new game."""
    if not game.play(hint_game_by_keys(START), lambda key: press_key(game, key), "hints: "):
        return
    press_key(game, "F2")
    game.expect("hints: F2 starts a new game", START, timeout=5)


def check_help(game, results):
    """F1, the goat in the boat: the help in a box with the information icon and OK, which takes what is given
    to the game's window meanwhile; the game goes on after OK."""
    server = game.server
    press_key(game, "2")
    game.expect("help box: the goat into the boat first", load(START, "koza"), timeout=5)
    press_key(game, "F1")
    try:
        box = server.wait_window(BOX_TITLE, timeout=30, alive=game.app.proc)
    except DriverError as error:
        results.check("help box: F1 shows it", False, str(error))
        return
    facts = game.probe.ask("box", BOX_TITLE)
    results.check("help box: the text", facts.get("text") == HELP.replace("\n", " "), repr(facts.get("text")))
    results.check("help box: an OK button only", facts.get("ok_button") == "1" and facts.get("cancel_button") == "0",
                  str(facts))
    results.check("help box: owned by the game's window", facts.get("owner") == CAPTION, repr(facts.get("owner")))
    # Wine's information icon is a blue disc with a white letter; the error icon is red.
    red = blue = 0
    if facts.get("icon") == "1" and "icon_rect" in facts:
        x0, y0, x1, y1 = (int(v) for v in facts["icon_rect"].split(","))
        r, g, b = np.moveaxis(server.grab(box, x0, y0, x1 - x0, y1 - y0).astype(int), 2, 0)
        red = int(np.count_nonzero((r > 150) & (g < 100) & (b < 100)))
        blue = int(np.count_nonzero((b > 150) & (r < 100)))
    results.check("help box: the information icon (blue)", blue > 100 and blue > 4 * red,
                  f"{blue} blue and {red} red pixels, {facts}")
    # While the box is up, a click on the game's window and a key typed on the keyboard are the box's, never
    # the game's (Windows disables the window that owns the box): the restart picture, clear of the box, and 0
    # (unload) leave the goat in the boat.
    bx, by = server.position(box)
    geometry = box.get_geometry()
    restart = game.app.root_point(*RESTART)
    if results.check("help box: the restart picture lies clear of it",
                     not (bx <= restart[0] < bx + geometry.width and by <= restart[1] < by + geometry.height),
                     f"the box at {(bx, by)}, {geometry.width} x {geometry.height}; the restart picture at {restart}"):
        game._gap()
        server.move_to(*restart)
        server.button(True)
        server.button(False)
        game.last_click = time.monotonic()
        server.key("0")
        time.sleep(0.5)
    game.probe.ask("ok", BOX_TITLE)
    try:
        server.wait_gone(BOX_TITLE, timeout=10)
        results.check("help box: OK closes it", True)
    except DriverError as error:
        results.check("help box: OK closes it", False, str(error))
        return
    # Wine repaints what the box covered a moment after the box has gone: the game's picture comes back first,
    # then it stays as it was.
    game.expect("help box: the game's picture again once it closed", load(START, "koza"), timeout=5)
    game.stays("help box: the click and the key given while it was up do nothing after it closed",
               load(START, "koza"))
    press_key(game, "BackSpace")
    game.expect("help box: the game goes on after OK", START, timeout=5)
    press_key(game, "2")
    game.expect("help box: ... and loads again", load(START, "koza"), timeout=5)
    press_key(game, "BackSpace")
    game.expect("help box: ... and unloads", START, timeout=5)


def check_pointer(game, results):
    """The hand over a live zone, the arrow elsewhere and over the same zone once the boat has left.

    A shape is the pointer's picture as X shows it (XFixes) together with the
    handle Windows gives for it (GetCursorInfo, in the probe): the arrow is what
    the river shows, where no zone lies, the hand what the restart picture
    shows, which always acts."""
    server = game.server

    def shape():
        return server.pointer_shape(), game.probe.ask("cursor", CAPTION).get("cursor")

    def shape_at(point, want=None):
        """The shape once the pointer is over `point`: `want` once it comes to be that (the game busy past 0.3 s
        meanwhile), else after 0.3 s."""
        server.move_to(*game.app.root_point(*point))
        return become(want)

    def become(want, least=0.3):
        if want is None:
            time.sleep(least)
            return shape()
        return waits.until(shape, lambda seen: seen == want, game.app.activity, least=least)[0]

    arrow = shape_at(ZONES.nowhere())
    hand = shape_at(ZONES.point("ZnovuImage"))
    results.check("pointer: one shape over the river, another over the restart picture",
                  arrow[0] != hand[0] and arrow[1] != hand[1] and None not in (arrow[1], hand[1]),
                  f"handles {arrow[1]} and {hand[1]}")
    seen = shape_at(ZONES.point("PravyVlkImg"), hand)
    results.check("pointer: the hand over the wolf on the bank where the boat is", seen == hand, seen[1])
    seen = shape_at(ZONES.point("Image2"), arrow)
    results.check("pointer: the arrow over the empty cargo place", seen == arrow, seen[1])
    shape_at(ZONES.point("PravyVlkImg"), hand)
    press_key(game, "space")
    seen = become(arrow, 0.5)
    results.check("pointer: the arrow over the same wolf once the boat has left", seen == arrow, seen[1])
    game.expect("pointer: the boat crossed", boat_at(START, "left"))
    press_key(game, "space")
    game.expect("pointer: the boat came back", START)
    seen = become(hand)
    results.check("pointer: the hand again once the boat is back under the still pointer", seen == hand, seen[1])


class StandIn:
    """The tests' own uiautomationcore.dll in place of Wine's, in the prefix's system folder (where the game
    looks for it) and chosen over Wine's by a DLL override, while inside; Wine's own is put back after.

    What the game tells UI Automation, the stand-in writes down: `lines()` gives each line split at its tabs."""

    def __init__(self, wine, dll):
        self.wine, self.dll = wine, dll
        self.system = os.path.join(wine.prefix, "drive_c", "windows", "system32", "uiautomationcore.dll")
        self.saved = os.path.join(os.path.dirname(wine.prefix), "uiautomationcore.wine.dll")
        self.log = os.path.join(os.path.dirname(wine.prefix), "uia.log")

    def __enter__(self):
        if not os.path.exists(self.saved):
            shutil.copyfile(self.system, self.saved)
        shutil.copyfile(self.dll, self.system)
        if os.path.exists(self.log):
            os.remove(self.log)
        self.env = dict(self.wine.env, ZARNO_UIA_LOG="Z:" + self.log.replace("/", "\\"))
        self.env["WINEDLLOVERRIDES"] += ";uiautomationcore=n,b"
        return self

    def __exit__(self, *exc):
        shutil.copyfile(self.saved, self.system)

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [line.rstrip("\n").split("\t") for line in f]


def check_screen_reader(server, wine, probe, exe, dll, results):
    """What a screen reader gets: the window's UI Automation element, named and described by the state, and a
    notification for each thing said, the words of the short game aloud in their order.

    Wine's own uiautomationcore.dll has the element (read back here through its client calls) but not the
    notification: with it the game plays as ever. The stand-in hears both."""
    words = GAMES[ALOUD]
    steps = game_steps(ALOUD, START)

    game = Game(server, wine, probe, exe, results)
    try:
        game.expect("screen reader, Wine's UI Automation: the first picture", START, timeout=5)
        seen = [probe.ask("uia", CAPTION)]
        press_key(game, steps[0].key)
        game.expect("screen reader, Wine's UI Automation: " + steps[0].what, steps[0].state, timeout=5)
        seen.append(probe.ask("uia", CAPTION))
        want = [{"name": CAPTION, "help_text": words["described at the start"]},
                {"name": CAPTION, "help_text": words["steps"][0]["described"]}]
        got = [{k: facts.get(k) for k in ("name", "help_text")} for facts in seen]
        results.check("screen reader, Wine's UI Automation: a client reads the window's name and its help text, "
                      "the state", got == want, f"read {seen}")
        # A screen reader comes back to the window again and again, each time letting go of the element it read:
        # every read answers as the first, and the window still plays after them. (A read that hangs is one
        # whose release left the game's COM apartment waiting on itself, the window with it.)
        reread = []
        for _ in range(REREADS):
            try:
                facts = probe.ask("uia", CAPTION)
            except subprocess.TimeoutExpired:
                facts = {"hung": "1"}
            reread.append({k: facts.get(k) for k in ("name", "help_text", "hung") if k in facts})
            if reread[-1] != want[1]:
                break
        results.check(f"screen reader, Wine's UI Automation: {REREADS} reads more, one after another, each "
                      "the same", reread == [want[1]] * REREADS, f"read {reread}")
        press_key(game, steps[1].key)
        game.expect("screen reader, Wine's UI Automation: after them, " + steps[1].what, steps[1].state, timeout=5)
        code = game.close()
        results.check("screen reader, Wine's UI Automation: the program ends with status 0", code == 0,
                      f"status {code}")
    finally:
        game.stop()

    with StandIn(wine, dll) as standin:
        game = Game(server, wine, probe, exe, results, env=standin.env)
        try:
            game.expect("screen reader, stand-in: the first picture", START, timeout=5)

            def act(step):
                press_key(game, step.key, step.repeat)

            def asked(state, what, still=False):
                ok = (game.stays if still else game.expect)("screen reader, stand-in: " + what, state)
                # The element, as UI Automation asks for it: the stand-in writes down its name and help text.
                probe.ask("element", CAPTION)
                return ok

            probe.ask("element", CAPTION)
            Looks.play([(s.what, s, s.state, s.still) for s in steps], act, asked,
                       lambda state, what: asked(state, what, still=True))
            code = game.close()
            results.check("screen reader, stand-in: the program ends with status 0", code == 0, f"status {code}")
        finally:
            game.stop()
        lines = standin.lines()

    said = [line for line in lines if line[0] == "said"]
    elements = [line for line in lines if line[0] == "element"]
    expected = list(said_at_start(ALOUD)) + [text for step in steps for text in step.said]
    results.check("screen reader, stand-in: the short game's words are said, exactly and in order",
                  [line[4] for line in said] == expected,
                  "said " + repr([line[4:] for line in said]) + f", expected {expected}")
    # NotificationKind_ActionCompleted, NotificationProcessing_MostRecent, one activity for every move.
    results.check("screen reader, stand-in: each as a completed action, the most recent replacing the one before",
                  bool(said) and {tuple(line[1:4]) for line in said} == {tuple(said[0][1:4])}
                  and said[0][1:3] == ["2", "3"] and said[0][3] != "",
                  str({tuple(line[1:4]) for line in said}))
    want = [words["described at the start"]] + [s["described"] for s in words["steps"]]
    results.check("screen reader, stand-in: the element, a server-side provider named for the window, is "
                  "described by the state after each step",
                  [line[1:] for line in elements] == [["2", CAPTION, text] for text in want],
                  f"elements {[line[1:] for line in elements]}, expected help texts {want}")
    results.check("screen reader, stand-in: when the window closes the element is given up, the provider "
                  "disconnected and no reference but the game's own is left",
                  lines[-2:] == [["gone"], ["disconnect", "1"]], f"the last lines {lines[-3:]}")


def check_error_box(server, wine, probe, exe, results):
    """A program without the wolf's picture reports it in the error box and carries on."""
    proc = subprocess.Popen([wine.loader, exe], env=dict(wine.env, DISPLAY=server.name), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def look_at_box(when):
            try:
                box = server.wait_window(BOX_TITLE, timeout=30, alive=proc)
            except DriverError as error:
                results.check(f"error box {when}: appears, titled {BOX_TITLE!r}", False, str(error))
                return False
            results.check(f"error box {when}: appears, titled {BOX_TITLE!r}", True)
            facts = probe.ask("box", BOX_TITLE)
            text = facts.get("text", "")
            results.check(f"error box {when}: the text names the missing picture",
                          "vlk" in text and text.endswith("."), repr(text))
            results.check(f"error box {when}: an OK button only", facts.get("ok_button") == "1"
                          and facts.get("cancel_button") == "0", str(facts))
            # Before the window is shown, the box stands on its own (with a taskbar button of its own).
            owner = "" if when == "at the start" else CAPTION
            results.check(f"error box {when}: owned by " + ("the game's window" if owner else "no window"),
                          facts.get("owner") == owner, repr(facts.get("owner")))
            # Wine's error icon is a red disc with a white cross; the warning icon is yellow, the others blue.
            red = yellow = 0
            if facts.get("icon") == "1" and "icon_rect" in facts:
                x0, y0, x1, y1 = (int(v) for v in facts["icon_rect"].split(","))
                r, g, b = np.moveaxis(server.grab(box, x0, y0, x1 - x0, y1 - y0).astype(int), 2, 0)
                red = int(np.count_nonzero((r > 150) & (g < 100) & (b < 100)))
                yellow = int(np.count_nonzero((r > 150) & (g > 150) & (b < 100)))
            results.check(f"error box {when}: the error icon (red)", red > 200 and red > 4 * yellow,
                          f"{red} red and {yellow} yellow pixels, {facts}")
            probe.ask("ok", BOX_TITLE)
            try:
                server.wait_gone(BOX_TITLE, timeout=10)
                results.check(f"error box {when}: OK closes it", True)
            except DriverError as error:
                results.check(f"error box {when}: OK closes it", False, str(error))
                return False
            return True

        if not look_at_box("at the start"):
            return
        try:
            window = server.wait_window(CAPTION, timeout=15, alive=proc)
        except DriverError as error:
            results.check("after the error box the game's window appears", False, str(error))
            return
        results.check("after the error box the game's window appears", proc.poll() is None)
        # The restart (a new game) fails the same way: the loop carried on and reports it again.
        facts = probe.ask("window", CAPTION)
        left, top, _, _ = (int(v) for v in facts["window_rect"].split(","))
        cx, cy = (int(v) for v in facts["client_origin"].split(","))
        wx, wy = server.position(window)
        server.move_to(wx + cx - left + RESTART[0], wy + cy - top + RESTART[1])
        server.button(True)
        server.button(False)
        if not look_at_box("on a restart"):
            return
        probe.ask("close", CAPTION)
        try:
            code = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        results.check("the program without the wolf still ends cleanly when closed", code == 0, f"status {code}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


@contextlib.contextmanager
def screen_at_dpi(wine, dpi, screen):
    """A private X server of `screen` ("WxHxD") with the prefix set to `dpi` dots per inch
    (LogPixels) while inside; afterwards Wine's processes are ended and the prefix set back."""
    key = r"HKCU\Control Panel\Desktop"
    wine.run(wine.loader, "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    wine.run("wineserver", "-w", timeout=120)
    server = XServer(screen=screen)
    try:
        yield server
    finally:
        wine.kill()
        server.close()
        wine.run(wine.loader, "reg", "delete", key, "/v", "LogPixels", "/f")
        wine.run("wineserver", "-w", timeout=120)


def run_dense_game(wine, probe_exe, exe, results):
    """The game in a prefix set to 192 dots per inch, on a screen with room for twice its size."""
    with screen_at_dpi(wine, 192, "2560x1600x24") as server:
        probe = Probe(wine, probe_exe, server.name)
        game = Game(server, wine, probe, exe, results, scale=2)
        try:
            results.check("at 192 dpi: the client area is 1266 x 956", game.facts.get("client_size") == "1266x956",
                          str(game.facts.get("client_size")))
            game.expect("at 192 dpi: the first picture, from the pictures for twice the size", START, timeout=5)
            s = play_winning_game(game, "at 192 dpi: ")
            picture = game.app.screenshot()
            red = int(np.count_nonzero(np.all(picture == [255, 0, 0], axis=2) & game.band))
            results.check("at 192 dpi: the success message in letters twice the height",
                          s is not None and s.message and red > 1000,
                          f"{red} red pixels")
            results.save("won at 2x", picture)
            code = game.close()
            results.check("at 192 dpi: closing the window ends the program with status 0", code == 0, f"status {code}")
        finally:
            game.stop()


def run_absurd_dpi(wine, probe_exe, exe, results):
    """The game in a prefix set to 1920 dots per inch on a 1024 x 768 screen: no factor fits, so 1 is kept."""
    with screen_at_dpi(wine, 1920, f"{SCREEN[0]}x{SCREEN[1]}x24") as server:
        probe = Probe(wine, probe_exe, server.name)
        game = Game(server, wine, probe, exe, results, scale=1)
        try:
            size = game.facts.get("client_size")
            results.check("at 1920 dpi on 1024 x 768: the client area is the whole picture, 633 x 478",
                          size == "633x478", str(size))
            # Its frame alone (a title bar some 360 pixels high) leaves no room for
            # the whole client area on this screen: every row of it on the screen
            # shows the picture, across its whole width.
            top = int(game.facts["client_origin"].split(",")[1])
            rows = min(CLIENT[1], SCREEN[1] - top)
            expected = game.composer.client(START)[:rows]
            picture, ok = game.app.wait_picture(lambda p: not differences(p, expected, False, None), timeout=5,
                                                size=(CLIENT[0], rows))
            detail = "" if ok else differences(picture, expected, False, None) + "; seen " + results.save(
                "at 1920 dpi", picture)
            results.check(f"at 1920 dpi on 1024 x 768: the {rows} rows of the client area on the screen show the "
                          "first picture, all of its width", rows > 0 and ok, detail)
            code = game.close()
            results.check("at 1920 dpi: closing the window ends the program with status 0", code == 0,
                          f"status {code}")
        finally:
            game.stop()


def run_game(server, wine, probe, exe, results):
    # Traced, for the crossing's frames as the game paints them.
    game = Game(server, wine, probe, exe, results, env=wine.trace())
    print(f"info: zarno.exe is {os.path.getsize(exe)} bytes; "
          f"under Wine its window was mapped {game.start_seconds:.2f} s after the launch")
    try:
        game.expect("the first picture", START, timeout=5)
        check_window(game, results)
        check_idle(game, results)
        check_crossing_frames(game, results)
        check_system_loops(game, results)
        play_winning_game(game)
        check_success_message(game, results)
        check_eating(game)
        check_click_rules(game)
        play_with_keys(game)
        play_undo_with_keys(game)
        play_hints(game)
        check_help(game, results)
        check_pointer(game, results)
        code = game.close()
        results.check("closing the window ends the program with status 0", code == 0, f"status {code}")
    finally:
        game.stop()
    again = Game(server, wine, probe, exe, results)
    print(f"info: a second launch mapped its window after {again.start_seconds:.2f} s")
    try:
        again.expect("a new run starts with the first picture again", START, timeout=5)
    finally:
        again.close()


def guarded(results, name, run):
    """Runs a group of checks; an error that stops it half-way is one more failure."""
    try:
        run()
    except (DriverError, Failed, KeyError, ValueError, OSError, subprocess.SubprocessError) as error:
        traceback.print_exc()
        results.check(f"{name}: ran to the end", False, str(error))


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build = os.path.abspath(argv[1])
    exe = os.path.join(build, "zarno.exe")
    novlk = os.path.join(build, "tests", "wine", "zarno_novlk.exe")
    probe_exe = os.path.join(build, "tests", "wine", "probe.exe")
    standin = os.path.join(build, "tests", "wine", "uia", "uiautomationcore.dll")
    timer_probe = os.path.join(build, "tests", "wine", "zarno_timer_probe.exe")
    work = os.path.join(build, "wine-tests")
    os.makedirs(work, exist_ok=True)
    results = Results(os.path.join(work, "failures"))
    shutil.rmtree(results.failures_dir, ignore_errors=True)
    for path in (exe, novlk, probe_exe, timer_probe, standin):
        if not os.path.exists(path):
            print(f"{path} is missing: build the cross build first", file=sys.stderr)
            print("0 passed, 1 failed")
            return 1

    wine = Wine(work)
    started = time.monotonic()
    wine.prepare()
    print(f"info: Wine prefix ready in {time.monotonic() - started:.1f} s")
    server = None
    try:
        server = XServer(screen=f"{SCREEN[0]}x{SCREEN[1]}x24")
        probe = Probe(wine, probe_exe, server.name)
        guarded(results, "the game", lambda: run_game(server, wine, probe, exe, results))
        guarded(results, "the screen reader", lambda: check_screen_reader(server, wine, probe, exe, standin, results))
        guarded(results, "the error box", lambda: check_error_box(server, wine, probe, novlk, results))
        guarded(results, "the timer period", lambda: check_timer_period(server, wine, probe, exe, results))
        guarded(results, "the timer schedule", lambda: check_timer_schedule(server, wine, timer_probe, results))
    finally:
        wine.kill()
        if server:
            server.close()
    guarded(results, "the game at 192 dpi", lambda: run_dense_game(wine, probe_exe, exe, results))
    guarded(results, "the game at 1920 dpi", lambda: run_absurd_dpi(wine, probe_exe, exe, results))
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
