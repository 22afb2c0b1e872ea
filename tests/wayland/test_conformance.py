#!/usr/bin/python3
"""The game's shared scenarios (harness.conformance) played on its own Wayland window, under a private, headless
sway at the output scale --scale gives (the density factor the window is drawn at).

WaylandDriver is a thin adapter of sway.Sway and sway.WaylandApp: a sway and a game of their own for each scenario,
clicks and keys from the tests' virtual pointer and keyboard (vinput.c), pictures from grim, exact. The pointer's
shape is read from the output, where the compositor draws it, against the cursor theme's own pictures; the help box
is zenity's window, its text the one the game gave zenity.

Usage: test_conformance.py --zarno PATH --zarno-novlk PATH --vinput PATH --resources DIR [--scale 1|2|3]
                           [unittest names...]
"""

import argparse
import configparser
import os
import struct
import time

import numpy as np

from harness import cli
from harness import driver as protocol
from harness.compose import Composer, red_pixels
from harness.conformance import ZONES, suite
from harness.xdriver import DriverError
from sway import Sway, WaylandApp
from test_wayland import CLICK_GAP, OUTPUT

ARGS = argparse.Namespace(zarno=None, zarno_novlk=None, vinput=None, resources=None, scale=1)

ICONS = "/usr/share/icons"
# The cursor theme's names of each shape, as a theme names them (the first that the theme has is the one shown).
SHAPES = {protocol.POINTER_ARROW: ("left_ptr", "default", "arrow"),
          protocol.POINTER_HAND: ("hand2", "pointer", "hand1", "pointing_hand")}
CURSOR_SIZE = 24      # the theme's size at a scale of 1 (libwayland-cursor's and sway's)
MATCHED = 0.95        # the share of a cursor picture's opaque inside that the output must show for its shape


def _theme_folders(name="default"):
    """The cursor folders of the theme of that name and of those it inherits, nearest first."""
    found, todo = [], [name]
    while todo:
        theme = todo.pop(0)
        folder = os.path.join(ICONS, theme)
        if folder in found:
            continue
        found.append(folder)
        index = configparser.ConfigParser(interpolation=None)
        index.read(os.path.join(folder, "index.theme"))
        todo += [t.strip() for t in index.get("Icon Theme", "Inherits", fallback="").split(",") if t.strip()]
    return [os.path.join(f, "cursors") for f in found]


def _xcursor_images(path):
    """The pictures of an Xcursor file: {nominal size: (RGBA array, hotspot)}, the first of each size.

    Read here (the format is a table of contents and ARGB rows): no Python library of Debian's reads it."""
    with open(path, "rb") as f:
        data = f.read()
    magic, _, _, count = struct.unpack_from("<4sIII", data, 0)
    if magic != b"Xcur":
        raise DriverError(f"{path} is no Xcursor file")
    images = {}
    for i in range(count):
        kind, size, at = struct.unpack_from("<III", data, 16 + 12 * i)
        if kind != 0xFFFD0002 or size in images:
            continue
        _, _, _, _, width, height, hot_x, hot_y, _ = struct.unpack_from("<9I", data, at)
        argb = np.frombuffer(data, dtype="<u4", count=width * height, offset=at + 36).reshape(height, width)
        rgba = np.stack([(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24], axis=2).astype(np.uint8)
        images[size] = (rgba, (hot_x, hot_y))
    return images


def cursor_pictures(scale):
    """For each shape, the ways the theme's picture of it may be on an output of that scale: (RGB, where it is
    opaque well inside, hotspot) in the output's pixels. A client loads the theme at its size times the scale and
    shows the nearest size it has, at the scale where that divides it, else magnified."""
    folders = _theme_folders()
    pictures = {}
    for shape, names in SHAPES.items():
        path = next((os.path.join(f, n) for n in names for f in folders if os.path.exists(os.path.join(f, n))), None)
        if path is None:
            raise DriverError(f"the cursor theme has no {shape} ({', '.join(names)}) in {', '.join(folders)}")
        images = _xcursor_images(path)
        rgba, (hx, hy) = images[min(images, key=lambda size: abs(size - CURSOR_SIZE * scale))]
        ways = []
        for buffer_scale in sorted({1, scale}):
            if rgba.shape[0] % buffer_scale or rgba.shape[1] % buffer_scale:
                continue
            m = scale // buffer_scale
            big = rgba.repeat(m, axis=0).repeat(m, axis=1)
            inside = big[:, :, 3] == 255
            if m > 1:
                # Magnified, only the pixels whose eight neighbours are opaque and of their colour, which the
                # compositor's filter leaves as they are.
                opaque = inside.copy()
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        inside[1:-1, 1:-1] &= np.roll(np.roll(opaque, dy, 0), dx, 1)[1:-1, 1:-1]
                        inside[1:-1, 1:-1] &= (np.roll(np.roll(big, dy, 0), dx, 1) == big)[1:-1, 1:-1].all(2)
                inside[0, :] = inside[-1, :] = inside[:, 0] = inside[:, -1] = False
            ways.append((big[:, :, :3].astype(int), inside, (hx // buffer_scale * scale, hy // buffer_scale * scale)))
        pictures[shape] = ways
    return pictures


class WaylandDriver(protocol.Driver):
    name = "wayland"
    can = frozenset({protocol.KEYS, protocol.DOUBLE_CLICK, protocol.POINTER, protocol.BOX, protocol.BOX_TEXT,
                     protocol.INPUT_DURING_BOX})
    SLACK = 4   # output pixels either way where a cursor picture is looked for around where its hotspot puts it

    def __init__(self):
        self.factor = ARGS.scale
        self.composer = Composer(ARGS.resources, self.factor)
        self.sway = self.app = None
        self.last_click = 0.0
        self.pointed = None     # the layout's logical point where the pointer rests over the window; None: parked
        self.parked = False     # the pointer in the corner for a picture, meant to be at `pointed`
        self._cursors = None

    def start(self):
        self.sway = Sway(ARGS.vinput, *OUTPUT, self.factor)
        self.app = WaylandApp(self.sway, [ARGS.zarno], self.composer.size)

    def stop(self):
        if self.app is not None:
            self.app.close()
            self.app = None
        if self.sway is not None:
            self.sway.close()
            self.sway = None

    def activity(self):
        return self.app.activity()

    def logical(self, x, y):
        """The layout's logical point of a client point (a logical unit of the window is a client point at any
        scale). sway centres the window on half a unit and reports it rounded down: three quarters into the unit
        is inside the point wherever of the two the window is."""
        ox, oy = self.app.client_logical()
        return ox + x + 0.75, oy + y + 0.75

    def screenshot(self):
        # The compositor draws the pointer into the output: for the client area's picture it waits in the corner
        # (the game sees it leave), and comes back before the next input or look at it (the game sees it come in).
        if self.pointed is not None and not self.parked:
            self.sway.park()
            self.parked = True
        return self.app.screenshot()

    def _back(self):
        """The pointer back where the player left it, from the corner where a picture was taken."""
        if self.parked:
            self.sway.move_to(*self.pointed)
            self.parked = False

    # ------------------------------------------------------------ input

    def _gap(self):
        wait = self.last_click + CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)

    def _boxes(self):
        return [v for v in self.sway.views() if v["pid"] != self.app.proc.pid]

    def _to_window(self):
        """Where a box is up, the game's window given the keyboard, as a player gives it by clicking where it
        shows: sway raises it over the box, so that the pointer's input goes to it too."""
        if not self._boxes():
            return
        self.sway.msg(f"[pid={self.app.proc.pid}]", "focus")
        if not any(v["focused"] for v in self.sway.views() if v["pid"] == self.app.proc.pid):
            raise DriverError("the game's window does not take the focus from its box")

    def click(self, x, y):
        self._gap()
        self._to_window()
        self.sway.move_to(*self.logical(x, y))
        self.sway.button(True)
        self.sway.button(False)
        self.sway.park()
        self.pointed, self.parked = None, False
        self.last_click = time.monotonic()

    def double_click(self, first, second):
        self._gap()
        self.sway.move_to(*self.logical(*first))
        self.sway.button(True)
        self.sway.button(False)
        self.sway.move_to(*self.logical(*second))
        self.sway.button(True)
        self.sway.button(False)
        self.sway.park()
        self.pointed, self.parked = None, False
        self.last_click = time.monotonic()

    def key(self, name, repeat=False):
        # A client repeats a held key itself (the compositor gives it the rate): no repeat comes alone.
        if repeat:
            raise NotImplementedError("wayland cannot send a key's repeat alone")
        self._to_window()
        self._back()
        self.sway.press_chord(name)

    def point(self, x, y):
        self.pointed, self.parked = self.logical(x, y), False
        self.sway.move_to(*self.pointed)

    def pointer(self):
        """The shape the output shows at the pointer: the theme's picture of which it shows, all of its opaque
        inside, where its hotspot puts it (give or take SLACK pixels); another picture is 'unknown'."""
        if self.pointed is None:
            return "off the window"
        self._back()
        scores = self.pointer_scores()
        shape = max(scores, key=scores.get)
        if scores[shape] < MATCHED:
            return f"unknown ({', '.join(f'{s} {v:.2f}' for s, v in scores.items())})"
        return shape

    def pointer_scores(self):
        """For each shape, the largest share of its picture's opaque inside that the output shows around the
        pointer."""
        if self._cursors is None:
            self._cursors = cursor_pictures(self.factor)
        shot = self.sway.screenshot(self.app.output).astype(int)
        rect, _, scale = self.sway.output(self.app.output)
        px, py = round((self.pointed[0] - rect["x"]) * scale), round((self.pointed[1] - rect["y"]) * scale)
        scores = {}
        for shape, ways in self._cursors.items():
            best = 0.0
            for rgb, inside, (hx, hy) in ways:
                h, w = inside.shape
                for dy in range(-self.SLACK, self.SLACK + 1):
                    for dx in range(-self.SLACK, self.SLACK + 1):
                        # The part of the picture on the output (the pointer near its edge shows a part).
                        x0, y0 = px - hx + dx, py - hy + dy
                        cx0, cy0 = max(0, -x0), max(0, -y0)
                        cx1, cy1 = min(w, shot.shape[1] - x0), min(h, shot.shape[0] - y0)
                        if cx0 >= cx1 or cy0 >= cy1:
                            continue
                        part = inside[cy0:cy1, cx0:cx1]
                        if not part.any():
                            continue
                        seen = shot[y0 + cy0:y0 + cy1, x0 + cx0:x0 + cx1]
                        close = (np.abs(seen - rgb[cy0:cy1, cx0:cx1]) <= 24).all(axis=2)
                        best = max(best, np.count_nonzero(close & part) / np.count_nonzero(part))
            scores[shape] = best
        return scores

    # ------------------------------------------------------------ the box

    def box(self):
        boxes = [v for v in self._boxes() if v.get("visible") and v["rect"]["width"] > 0]
        if not boxes:
            return None
        view = boxes[0]
        return protocol.Box(view.get("name"), self._box_text(view["pid"]))

    def _box_text(self, pid):
        """The text the game gave the box: zenity's --text, where the box is a zenity the game started."""
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = [a.decode() for a in f.read().split(b"\0")[:-1]]
        except OSError:
            return None
        name, parent = stat[stat.index("(") + 1:stat.rindex(")")], int(stat[stat.rindex(")") + 2:].split()[1])
        if name != "zenity" or parent != self.app.proc.pid or "--text" not in command[:-1]:
            return None
        return command[command.index("--text") + 1]

    def answer_box(self, key):
        boxes = self._boxes()
        if not boxes:
            raise DriverError("no box to answer")
        self.sway.msg(f"[pid={boxes[0]['pid']}]", "focus")
        self.sway.press_chord(key)
        if not self.sway.wait_views_gone(lambda v: v["pid"] != self.app.proc.pid, 10.0, self.app.proc):
            raise DriverError(f"the box stays after {key}")


class ConformanceTest(suite(WaylandDriver)):
    """The shared scenarios, and what the window's own tests checked beside them: a message's letters set at the
    factor's size, and the hand over the goat and the ferryman."""

    LETTERS = 250   # red pixels at the least that a message's letters make at 1, the square of the factor more at it

    def expect(self, state, what):
        picture = super().expect(state, what)
        if state.message:
            band = self.driver.composer.band_mask()
            s = self.driver.factor
            self.assertGreater(red_pixels(picture, band), self.LETTERS * s * s,
                               f"{what}: the message is not at the factor {s} (screenshot {self.keep(picture, what)})")
            self.assertEqual(red_pixels(picture, ~band), 0, f"{what}: red outside the message's band")
        return picture

    def test_the_hand_over_live_zones(self):
        super().test_the_hand_over_live_zones()
        for zone in ("PravyKozaImg", "PravyChodImg"):
            self.driver.point(*ZONES.point(zone))
            self.expect_pointer(protocol.POINTER_HAND, f"over {zone}")


def main():
    parser = cli.game_parser(__doc__)
    parser.add_argument("--vinput", required=True)
    parser.add_argument("--scale", type=int, default=1)
    cli.run(parser, ARGS)


if __name__ == "__main__":
    main()
