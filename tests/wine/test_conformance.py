"""The shared scenarios (harness.conformance) played against zarno.exe under Wine, each row on a game of its own in
the one Wine session of the tests (checks.session), on its 96 dpi screen.

The driver is a thin adapter of what the Wine tests already have: the game started as test_game.py starts it
(game.Game), pictures of its client area as the X server shows Wine's window, clicks through the X server, keys
posted to the game's window by the probe (game.press_key; a chord, and any key while a box is up, typed on the X
server's keyboard), the help box read by the probe (its title and text) and answered on the X keyboard, the
pointer's shape told from the system's hand and arrow as a window of the probe's shows them, and what a screen
reader is told heard by the tests' stand-in of uiautomationcore.dll (prefix.StandIn), which every row's game runs
with.

A click meant for the game's window while the help box is up, at a point the box covers (Wine centres the box
over the window), comes after the box has been moved off it to the screen's corner by the probe, as a player
drags a box aside.
"""

import os
import subprocess
import time

import checks
from game import SOURCE, Game, press_key
from harness import driver as protocol
from harness import waits
from harness.compose import Composer
from harness.conformance import suite
from harness.driver import Box, Driver
from prefix import BOX_TITLE, SCREEN, StandIn
from harness.xdriver import DriverError

SHOW = "probe cursor"   # the probe's window with a system pointer over it (probe show)


def unescape(text):
    """The probe's text_escaped back to the text, its line breaks as a reader has them (\\r\\n as \\n)."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out).replace("\r\n", "\n")


class WineDriver(Driver):
    name = "wine"
    can = frozenset({protocol.KEYS, protocol.REPEAT, protocol.DOUBLE_CLICK, protocol.DRAG, protocol.POINTER,
                     protocol.BOX, protocol.BOX_TEXT, protocol.INPUT_DURING_BOX, protocol.SAID})
    factor = 1
    _shapes = None   # the system's hand and arrow as the X server shows them under Wine, learnt once

    def __init__(self):
        self.session = checks.session
        self.composer = Composer(os.path.join(SOURCE, "resources"), self.factor)
        self.game = self.standin = None

    # --- the game

    def start(self):
        s = self.session
        if WineDriver._shapes is None:
            WineDriver._shapes = self._system_shapes()
        self.standin = StandIn(s.wine, s.standin).__enter__()
        self.game = Game(s.server, s.wine, s.probe, s.exe, None, env=self.standin.env)

    def stop(self):
        try:
            if self.game is not None:
                if self.game.app.alive():
                    if self._box_window() is not None:
                        self.answer_box("Return")
                    self.game.close()
                else:
                    self.game.stop()
        finally:
            self.game = None
            standin, self.standin = self.standin, None
            if standin is not None:
                standin.__exit__(None, None, None)

    def activity(self):
        return self.game.app.activity()

    def screenshot(self):
        return self.game.app.screenshot()

    # --- the mouse

    def click(self, x, y):
        box = self._box_window()
        if box is not None and self._covers(box, x, y):
            # A click meant for the game's window: where the box covers it, it would be the box's. The box
            # moved aside first.
            self.game.probe.ask("move", BOX_TITLE)
            _, moved = waits.until(lambda: self._covers(box, x, y), lambda covers: not covers, self.activity,
                                   least=5.0, interval=0.05)
            if not moved:
                raise DriverError(f"client point {(x, y)} still lies under the box, moved aside")
        self.game.click((x, y))

    def _covers(self, box, x, y):
        """Whether the box stands over the game's client point."""
        bx, by = self.game.server.position(box)
        geometry = box.get_geometry()
        px, py = self.game.app.root_point(x, y)
        return bx <= px < bx + geometry.width and by <= py < by + geometry.height

    def press(self, x, y):
        self.game._gap()
        self.game.app.press(x, y)

    def release(self, x, y):
        self.game.app.release(x, y)
        self.game.last_click = time.monotonic()

    def double_click(self, first, second):
        game = self.game
        game._gap()
        game.app.click(*first)
        time.sleep(0.05)
        game.app.click(*second)
        game.last_click = time.monotonic()

    def point(self, x, y):
        self.game.server.move_to(*self.game.app.root_point(x, y))

    def pointer(self):
        seen = self.game.server.pointer_shape()
        for name, shape in WineDriver._shapes.items():
            if seen == shape:
                return name
        return f"another shape, {seen[0]} x {seen[1]}"

    def _system_shapes(self):
        """The pointer's picture over a window of the probe's with the system's hand, and with its arrow."""
        s = self.session
        shapes = {}
        # Over the bare screen, where no window of Wine's lies, the X server's own pointer.
        s.server.move_to(SCREEN[0] - 1, SCREEN[1] - 1)
        bare = s.server.pointer_shape()
        for name in (protocol.POINTER_HAND, protocol.POINTER_ARROW):
            env = dict(s.wine.env, DISPLAY=s.server.name)
            proc = subprocess.Popen([s.wine.loader, s.probe_exe, "show", name], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                window = s.server.wait_window(SHOW, timeout=30, alive=proc)
                x, y = s.server.position(window)
                s.server.move_to(x + 40, y + 40)
                s.server.move_to(x + 32, y + 32)
                # Wine shows its arrow over a new window until the window's own pointer is set: the shape the
                # window keeps, once it is no longer the bare screen's.
                shape, ok = waits.until(s.server.pointer_shape, lambda seen: seen != bare, waits.activity_of(proc),
                                        least=5.0, interval=0.05)
                if not ok:
                    raise DriverError(f"the probe's window never showed the system's {name}")
                while True:
                    seen, kept = waits.steady(s.server.pointer_shape, lambda now, first=shape: now == first,
                                              waits.activity_of(proc), duration=0.5, interval=0.05)
                    if kept:
                        break
                    shape = seen
                shapes[name] = shape
                s.probe.ask("close", SHOW)
                s.server.wait_gone(SHOW, timeout=10, alive=proc)
                s.server.move_to(SCREEN[0] - 1, SCREEN[1] - 1)
            finally:
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if shapes[protocol.POINTER_HAND] == shapes[protocol.POINTER_ARROW]:
            raise DriverError("the system's hand and arrow look the same on the screen")
        return shapes

    # --- the keyboard

    def key(self, name, repeat=False):
        server = self.game.server
        if self._box_window() is not None or "+" in name:
            # Typed on the X server's keyboard with the game's window focused: while a box is up, what a player
            # gives the game's window then (the system, not the driver, decides whose it is); a chord, so that
            # Wine reports the keys held as Windows does.
            server.focus(self.game.app.window)
            server.press_chord(name)
        else:
            answer = press_key(self.game, name, repeat)
            if answer.get("found") != "1":
                raise DriverError(f"the probe did not post {name} to the game's window: it answered {answer}")

    # --- the box

    def _box_window(self):
        found = self.game.server.windows_named(BOX_TITLE)
        return found[0] if found else None

    def box(self):
        if self._box_window() is None:
            return None
        facts = self.game.probe.ask("box", BOX_TITLE)
        if facts.get("found") != "1":
            return None
        return Box(BOX_TITLE, unescape(facts.get("text_escaped", "")))

    def answer_box(self, key):
        server = self.game.server
        box = self._box_window()
        if box is None:
            raise DriverError("no box to answer")
        server.focus(box)
        server.press_chord(key)
        server.wait_gone(BOX_TITLE, timeout=10, alive=self.game.app.proc)

    # --- what was said

    def said(self):
        return [line[4] for line in self.standin.lines() if line[0] == "said" and len(line) > 4]


class TestConformance(suite(WineDriver, "TestConformance"), checks.WineTest):
    """Each scenario one check, a PASS or FAIL line of its own."""

    def shortDescription(self):
        return "conformance: " + super().shortDescription()
