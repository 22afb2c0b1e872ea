"""zarno.exe under Wine, played through its client area: clicks and keys, its pictures checked against those
composed from the game's own picture files, the crossing's frames as Wine's call trace shows them."""

import os
import re
import subprocess
import time

from harness.compose import Composer, State
from harness import waits
from harness.looks import Looks
from harness.oracle import KEYS
from prefix import CAPTION
from harness.xdriver import App
from harness.zones import Zones

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ZONES = Zones()
CLIENT = ZONES.client_size
CROSSING_TIMEOUT = 8.0  # thirty ticks of 50 ms, and Wine's slowness on a busy machine
CLICK_GAP = 0.6         # so that two clicks near one point are never taken for a double click

# Client points of the zones the game is played with, clear of the other zones.
RESTART = ZONES.point("ZnovuImage")
RIGHT_GOAT, RIGHT_WOLF = (ZONES.point(z) for z in ("PravyKozaImg", "PravyVlkImg"))
LEFT_GOAT = ZONES.point("LavyKozaImg")
RIGHT_FERRYMAN, LEFT_FERRYMAN = ZONES.point("PravyChodImg"), ZONES.point("LavyChodImg")
RIGHT_CARGO = ZONES.point("Image2")
class Failed(Exception):
    """A test that cannot go on: the game is in no state the rest of it knows."""


class Game:
    """zarno.exe (or a variant) running under Wine, driven through its client area."""

    def __init__(self, server, wine, probe, exe, checks, env=None, scale=1):
        self.server, self.wine, self.probe, self.checks = server, wine, probe, checks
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
            detail += "; seen " + self.checks.save(name, picture)
            self.checks.save(name + " expected", self.composer.client(state))
        return self.checks.check(name, not detail, detail)

    def stays(self, name, state, seconds=1.0):
        """Checks that the client area shows `state` all the while for some seconds: nothing happened."""
        picture, detail = self.looks.stays(state, seconds)
        if detail:
            detail += "; seen " + self.checks.save(name, picture)
        return self.checks.check(name, not detail, detail)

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


def press_key(game, name, repeat=False):
    """The key of that X name, by its Windows key code (harness.oracle.KEYS), posted to the game's window; what
    the probe answered (found=1 once it found the window and posted the key)."""
    return game.probe.ask("key", CAPTION, hex(KEYS[name].vk), *(["repeat"] if repeat else []))
