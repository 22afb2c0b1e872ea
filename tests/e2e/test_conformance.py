#!/usr/bin/python3
"""The shared scenarios (harness.conformance) played on the game's X11 window: the driver, an adapter over
harness.xdriver's private Xvfb and App, with no window manager or with the one --wm names; --hide-zenity starts
the game with no zenity on its PATH, so that its boxes are SDL's.

Usage: test_conformance.py --zarno PATH --resources DIR [--wm openbox|metacity] [--hide-zenity]
                           [unittest names...]
"""

import argparse
import time

from harness import cli, driver
from harness.compose import Composer
from harness.conformance import suite
from harness.xdriver import App, XServer, child_command_now, program_env

ARGS = argparse.Namespace(zarno=None, resources=None, wm=None, hide_zenity=False)

CLICK_GAP = 0.6          # further apart than the server's double-click time, as SDL counts it (0.5 s)
DOUBLE_CLICK_GAP = 0.05  # well within it


class X11Driver(driver.Driver):
    name = "x11"
    can = frozenset({driver.KEYS, driver.DOUBLE_CLICK, driver.DRAG, driver.POINTER, driver.BOX,
                     driver.INPUT_DURING_BOX})
    screen = "1280x1024x24"

    def __init__(self, zarno=None, resources=None, wm=None, hide_zenity=None):
        self.zarno = zarno or ARGS.zarno
        self.wm = ARGS.wm if wm is None else wm
        self.hide_zenity = ARGS.hide_zenity if hide_zenity is None else hide_zenity
        if not self.hide_zenity:
            self.can = self.can | {driver.BOX_TEXT}   # zenity's text is on its command line
        self.composer = Composer(resources or ARGS.resources, self.factor)
        self.server = self.app = None
        self.last_click = 0.0
        self.shapes = {}
        self.box_unfocused = False

    def start(self):
        self.server = XServer(self.screen, wm=self.wm)
        self.app = App(self.server, [self.zarno], "ZARNO", self.composer.size, env=program_env(self.hide_zenity))
        self.server.focus(self.app.window)

    def stop(self):
        for part in (self.app, self.server):
            if part is not None:
                part.close()
        self.app = self.server = None

    def screenshot(self):
        return self.app.screenshot()

    def activity(self):
        return self.app.activity()

    def _at(self, x, y):
        """A client point of the game at the driver's factor: the middle of its pixel block."""
        f = self.factor
        return f * x + f // 2, f * y + f // 2

    def _clear_of_the_box(self, x, y):
        """A click meant for the game's window while a box is up: the box moved off the point first, to the
        screen's far corner, where it stands over nothing of the window."""
        for box in self.server.windows_named("Zarno"):
            bx, by, bw, bh = self.server.outer_rect(box)
            rx, ry = self.app.root_point(x, y)
            if bx <= rx < bx + bw and by <= ry < by + bh:
                box.configure(x=0, y=0)
                self.server.conn.sync()
                time.sleep(0.3)

    def click(self, x, y):
        wait = self.last_click + CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        x, y = self._at(x, y)
        self._clear_of_the_box(x, y)
        self.app.click(x, y)
        self.box_unfocused = bool(self.server.windows_named("Zarno"))
        self.last_click = time.monotonic()

    def double_click(self, first, second):
        self.click(*first)
        time.sleep(DOUBLE_CLICK_GAP)
        self.app.click(*self._at(*second))
        self.last_click = time.monotonic()

    def press(self, x, y):
        self.app.press(*self._at(x, y))

    def release(self, x, y):
        self.app.release(*self._at(x, y))

    def key(self, name):
        self.box_unfocused = bool(self.server.windows_named("Zarno"))
        self.server.focus(self.app.window)
        self.server.press_chord(name)

    def point(self, x, y):
        self.server.move_to(*self.app.root_point(*self._at(x, y)))

    def pointer(self):
        if not self.shapes:
            # XC_hand2 and XC_left_ptr, as the pointer theme (or the core font) draws them.
            self.shapes = {shape: name for name, shape in
                           self.server.font_cursor_shapes({driver.POINTER_HAND: 60, driver.POINTER_ARROW: 68}).items()}
            self.point(0, 0)
        return self.shapes.get(self.server.pointer_shape(), "another shape")

    def box(self):
        boxes = self.server.windows_named("Zarno")
        if not boxes:
            return None
        text = None
        if not self.hide_zenity:
            command = child_command_now(self.app.pid, "zenity") or []
            text = command[command.index("--text") + 1] if "--text" in command else None
        return driver.Box(self.server.window_name(boxes[0]), text)

    def answer_box(self, key):
        # Without a window manager nothing gives the box the keyboard; under one, it has it as it comes up,
        # until the player has given the game's window input.
        if not self.wm or self.box_unfocused:
            self.server.focus(self.server.windows_named("Zarno")[0])
        self.box_unfocused = False
        self.server.press_chord(key)
        self.server.wait_gone("Zarno", timeout=5, alive=self.app.proc)
        if not self.wm:
            self.server.focus(self.app.window)


ConformanceTest = suite(X11Driver)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zarno", required=True)
    parser.add_argument("--resources", required=True)
    parser.add_argument("--wm", choices=["openbox", "metacity"])
    parser.add_argument("--hide-zenity", action="store_true")
    cli.run(parser, ARGS)
