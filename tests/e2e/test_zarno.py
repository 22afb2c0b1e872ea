#!/usr/bin/python3
"""End-to-end tests of the game's real window on a private X server.

Each test starts its own Xvfb (with no window manager, or with the one --wm
names) and its own game, clicks at client coordinates and compares screenshots
of the client area exactly with the picture composed from the committed BMPs
for the state the game should be in. --hide-zenity starts the game with no
zenity on its PATH, as on a machine without it.

Usage: test_zarno.py --zarno PATH --zarno-novlk PATH --resources DIR
                     [--wm openbox|metacity] [--hide-zenity] [unittest names...]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import numpy as np
from Xlib import X
from PIL import Image

from harness.compose import CLIENT_H, CLIENT_W, Composer, State, differences, red_pixels
from harness import xdriver
from harness.xdriver import App, Damage, XServer, child_command, server_ms, wakeups
from harness.games import HELP, eating, winning_game_by_clicks
from harness.zones import Zones
from harness.standins import Listener, SessionBus, SilentRegistry, StatusService
from harness import cli, waits
from harness.looks import Looks, PictureCase

ARGS = argparse.Namespace(zarno=None, zarno_novlk=None, resources=None, wm=None, hide_zenity=False)

SIZE = (CLIENT_W, CLIENT_H)
CLICK_GAP = 0.6        # separate clicks near one point further apart than a double click
CROSSING = 6.0         # the longest wait for a crossing (it takes about 1.5 s)
STILL = 2.0            # how long a picture must stay unchanged when a click should do nothing

# Client points inside the zones of the window, clear of the other zones.
ZONES = Zones()
PRAVY_VLK = ZONES.point("PravyVlkImg")
PRAVY_KOZA = ZONES.point("PravyKozaImg")
PRAVY_CHOD = ZONES.point("PravyChodImg")

START = State()

def program_env():
    """The game's environment, without zenity where --hide-zenity asks (harness.xdriver.program_env)."""
    return xdriver.program_env(ARGS.hide_zenity)


def child_pids(pid):
    """The processes that process `pid` has started and that still run."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


def running(pid):
    """Whether process `pid` runs (an ended one that no one has waited for yet does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def icon_images(window, server, activity, timeout=2.0):
    """The pictures of the window's _NET_WM_ICON in their order, each an array of 0xAARRGGBB rows.

    The window has its icon's picture from the start and the sizes painted for
    it just after its first frame: the property is read until it holds more
    than the one picture, or the game (its `activity`) has been idle a while past
    `timeout` seconds (harness.waits)."""
    def read():
        icon = window.get_full_property(server.atom("_NET_WM_ICON"), X.AnyPropertyType)
        assert icon is not None, "no _NET_WM_ICON"
        return np.array(icon.value, dtype=np.uint64)

    values, _ = waits.until(read, lambda values: len(values) > 2 + int(values[0]) * int(values[1]), activity,
                            least=timeout, interval=0.02)
    images, at = [], 0
    while at < len(values):
        assert at + 2 <= len(values), f"_NET_WM_ICON ends inside a picture's size, at item {at}"
        width, height = int(values[at]), int(values[at + 1])
        assert width > 0 and height > 0 and at + 2 + width * height <= len(values), \
            f"_NET_WM_ICON's picture at item {at} claims {width} x {height} pixels, more than it holds"
        images.append(values[at + 2:at + 2 + width * height].reshape(height, width))
        at += 2 + width * height
    return images

def boat_icon(resources, factor):
    """The boat picture as the icon shows it at a factor: opaque, each pixel a factor x factor block."""
    boat = Composer(resources).picture("lodka").astype(np.uint64)
    boat = boat.repeat(factor, axis=0).repeat(factor, axis=1)
    return (0xFF << 24) | (boat[:, :, 0] << 16) | (boat[:, :, 1] << 8) | boat[:, :, 2]

def painted_icons(resources):
    """The icon's pictures painted for the hicolor theme, N x N with alpha, as 0xAARRGGBB rows, by N."""
    folder = os.path.join(resources, "icons", "hicolor")
    painted = {}
    for size in os.listdir(folder):
        rgba = np.array(Image.open(os.path.join(folder, size, "apps", "zarno.png")).convert("RGBA")).astype(np.uint64)
        painted[rgba.shape[0]] = (rgba[:, :, 3] << 24) | (rgba[:, :, 0] << 16) | (rgba[:, :, 1] << 8) | rgba[:, :, 2]
    return painted

def winning_game():
    """The clicks of a won game at the zones' points, each with what it does and the state after it, then clicks
    after the end."""
    return [(what, ZONES.point(zone), state, still) for what, zone, state, still in winning_game_by_clicks(START)]


class GameCase(PictureCase, unittest.TestCase):
    shots = "zarno-e2e"
    poll = 0.05
    screen = "1280x1024x24"
    server_args = ()

    def setUp(self):
        self.server = XServer(self.screen, self.server_args, wm=ARGS.wm)
        self.addCleanup(self.server.close)
        self.composer = Composer(ARGS.resources)
        self.band = self.composer.band_mask()
        self.last_click = 0.0

    def start(self, exe=None, env=None, **kwargs):
        app = App(self.server, [exe or ARGS.zarno], "ZARNO", SIZE, env=env or program_env(), **kwargs)
        self.addCleanup(app.close)
        return app

    def start_at_density(self, screen, dpi, factor):
        """Starts the game, kept in `self.app` too, on an X server of `screen` whose resources give `dpi`, its
        pictures those painted for `factor` (the case's composer and band become those of `factor`). The game
        started here before has ended first, however its row went, so that its window is not taken for this one;
        the server is started again where its screen is another."""
        if getattr(self, "app", None):
            self.app.close()
        if screen != self.server.screen:
            self.server.close()
            self.server = XServer(screen, wm=ARGS.wm)
            self.addCleanup(self.server.close)
        self.server.set_resources(f"Xft.dpi:\t{dpi}\n")
        self.composer = Composer(ARGS.resources, factor)
        self.band = self.composer.band_mask()
        app = self.app = App(self.server, [ARGS.zarno], "ZARNO", self.composer.size, env=program_env())
        self.addCleanup(app.close)
        return app

    def assert_centred(self, server, window):
        """The whole window, frame included, lies at max(0, (screen - window) / 2) in both
        directions, within a pixel, and stayed where it was first shown."""
        width, height = (int(v) for v in server.screen.split("x")[:2])
        x, y, w, h = server.outer_rect(window)
        expected = (max(0, (width - w) // 2), max(0, (height - h) // 2))
        self.assertLessEqual(max(abs(x - expected[0]), abs(y - expected[1])), 1,
                             f"the {w} x {h} window at {(x, y)}, not {expected}, on {width} x {height}")
        toplevel = server.toplevel(window)
        geometry = toplevel.get_geometry()
        at_map, moves = server.placements(toplevel)
        self.assertEqual(at_map, (geometry.x, geometry.y),
                         f"the window showed at {at_map}, then moved to {(geometry.x, geometry.y)}")
        self.assertEqual([m for m in moves if m != at_map], [], "the window moved after it was shown")
        return x, y

    def click(self, app, point):
        wait = self.last_click + CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        app.click(*point)
        self.last_click = time.monotonic()

    def looks(self, app):
        """The client area of `app` against the pictures of the case's composer."""
        return Looks(app.screenshot, self.composer, app.activity)

    def expect(self, app, state, what, timeout=CROSSING):
        """Waits until the client area shows `state`; fails naming the step and what differs."""
        return self.expect_on(self.looks(app), state, what, timeout)

    def expect_still(self, app, state, what, duration=STILL):
        """The client area shows `state` and goes on showing it for `duration` seconds."""
        self.expect_still_on(self.looks(app), state, what, CROSSING, duration)

    def play(self, app, steps):
        """Clicks each step's point and checks the picture of each step's state."""
        Looks.play(steps, lambda point: self.click(app, point), lambda state, what: self.expect(app, state, what),
                   lambda state, what: self.expect_still(app, state, what))


class WindowTest(GameCase):
    def test_settings(self):
        app = self.start()
        window = app.window
        self.assertEqual(self.server.window_name(window), "ZARNO")
        wm_name = window.get_wm_name()
        self.assertEqual(wm_name if isinstance(wm_name, str) else wm_name.decode(), "ZARNO")
        geometry = window.get_geometry()
        self.assertEqual((geometry.width, geometry.height), SIZE)
        self.assert_centred(self.server, window)
        if not ARGS.wm:
            self.assertEqual(self.server.position(window), ((1280 - 633) // 2, (1024 - 478) // 2))

        hints = window.get_wm_normal_hints()
        self.assertTrue(hints.flags & 0x30, "no minimum and maximum size")
        self.assertEqual((hints.min_width, hints.min_height), SIZE)
        self.assertEqual((hints.max_width, hints.max_height), SIZE)

        # Motif hints: move and close only; a title, a border and the menu, no minimise or maximise.
        motif = window.get_full_property(self.server.atom("_MOTIF_WM_HINTS"), X.AnyPropertyType)
        self.assertIsNotNone(motif, "no _MOTIF_WM_HINTS")
        flags, functions, decorations = list(motif.value)[:3]
        self.assertEqual(flags & 3, 3)
        self.assertEqual(functions, 0x04 | 0x20)
        self.assertEqual(decorations, 0x02 | 0x08 | 0x10)

        # The icon: first the boat picture pixel for pixel, nothing transparent;
        # then each size painted for the icon, its alpha with it, as Windows has them.
        images = icon_images(window, self.server, app.activity)
        self.assertEqual(images[0].shape, (90, 91))
        mismatched = np.count_nonzero(images[0] != boat_icon(ARGS.resources, 1))
        self.assertEqual(mismatched, 0, f"{mismatched} icon pixels differ from the boat picture")
        painted = painted_icons(ARGS.resources)
        self.assertEqual(sorted(image.shape for image in images[1:]), sorted((n, n) for n in painted))
        for image in images[1:]:
            side = image.shape[0]
            self.assertTrue(np.array_equal(image, painted[side]), f"the {side} x {side} icon differs from its picture")

    def test_centred_on_any_screen(self):
        # left = max(0, (desktop width - window width) / 2), top likewise, for
        # the whole window: without a window manager the client area alone.
        for screen, position in [("1280x1024x24", (323, 273)), ("1024x768x24", (195, 145)),
                                 ("640x480x24", (3, 1)), ("600x400x24", (0, 0))]:
            with self.subTest(screen=screen), XServer(screen, wm=ARGS.wm) as server:
                with App(server, [ARGS.zarno], "ZARNO", SIZE) as app:
                    centred = self.assert_centred(server, app.window)
                    if not ARGS.wm:
                        self.assertEqual(centred, position)

    def test_ending(self):
        # Each way of ending, and the boxes' processes that must end with the game.
        def close_box(app):
            app.close_window()
            return []

        def sigterm(app):
            os.kill(app.pid, signal.SIGTERM)
            return []

        def sigterm_with_the_help_up(app):
            # A logout while the help box is up (zenity, or SDL's box, a copy of the game): the game ends
            # at once, and its box with it.
            self.server.focus(app.window)
            self.server.key("F1")
            self.server.wait_window("Zarno", timeout=10, alive=app.proc)
            boxes = child_pids(app.pid)
            self.assertTrue(boxes, "the box is no process of the game's")
            os.kill(app.pid, signal.SIGTERM)
            return boxes

        for how in (close_box, sigterm, sigterm_with_the_help_up):
            with self.subTest(how=how.__name__):
                app = self.start()
                self.expect(app, START, "first picture")
                boxes = how(app)
                try:
                    status = app.proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.fail(f"{how.__name__}: the game still runs 5 s later")
                self.assertEqual(status, 0, app.stderr_text())
                self.assertEqual(app.stderr_text(), "")
                deadline = time.monotonic() + 2
                while any(running(pid) for pid in boxes) and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertEqual([pid for pid in boxes if running(pid)], [], "the box outlived the game")
                self.server.wait_gone("Zarno", timeout=2)


class PictureTest(GameCase):
    def test_first_picture(self):
        app = self.start()
        self.expect(app, START, "first picture", timeout=2.0)


class GameTest(GameCase):
    def test_eating_ends_the_game(self):
        app = self.start()
        self.expect(app, START, "first picture")
        (loaded_what, load, loaded, _), (over_what, cross, over, _) = eating("the goat eats the cabbage", START)
        self.click(app, ZONES.point(load))
        self.expect(app, loaded, loaded_what)
        self.click(app, ZONES.point(cross))

        # Early in the crossing, with the boat still on the water, the cabbage
        # is gone from the right bank and the message is written.
        bank = (slice(119, 222), slice(339, 520))  # the right bank's pieces, above the boat's way
        eaten = self.composer.client(over.copy(left=set(), boat=None))[bank]
        arrived = self.composer.client(over)

        def eaten_on_the_way(picture):
            return (np.array_equal(picture[bank], eaten) and red_pixels(picture, self.band) > 0
                    and bool(differences(picture, arrived, True, self.band)))
        picture, ok = app.wait_picture(eaten_on_the_way, timeout=1.4, interval=0.01)
        self.assertTrue(ok, f"the cabbage was not eaten during the crossing (screenshot {self.keep(picture, 'eaten')})")

        self.expect(app, over, over_what)

class ClickTest(GameCase):
    def test_overlapping_zones(self):
        app = self.start()
        self.expect(app, START, "first picture")
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        cabbage = START.copy(right={"vlk", "koza"}, cargo="kapusta")
        wolf = START.copy(right={"koza", "kapusta"}, cargo="vlk")
        goat_left = START.copy(right={"vlk", "kapusta"}, left={"koza"}, boat="left")
        cargo_over_cabbage = ZONES.overlap("Image2", "PravyKapImg")
        ferryman = ZONES["PravyChodImg"]
        hat = (ferryman.left + ferryman.width // 2, ferryman.top - 6)
        self.assertEqual(ZONES.at(*hat).name, "PravyKapImg")
        self.play(app, [
            ("goat into the boat", PRAVY_KOZA, goat, False),
            # The right cargo place lies over the cabbage's zone.
            ("the cargo place over the cabbage's zone unloads", cargo_over_cabbage, START, True),
            # The cabbage's zone reaches over the ferryman's hat, and does not cross.
            ("hat loads the cabbage", hat, cabbage, True),
            # The right cargo place lies over the ferryman's left column.
            ("the cargo place over the ferryman unloads", ZONES.overlap("Image2", "PravyChodImg"), START, True),
            # The wolf's zone lies over the goat's left column.
            ("the wolf's zone over the goat's loads the wolf", ZONES.overlap("PravyVlkImg", "PravyKozaImg"), wolf,
             False),
            ("unload the wolf", cargo_over_cabbage, START, False),
            ("goat into the boat again", PRAVY_KOZA, goat, False),
            ("goat across", PRAVY_CHOD, goat_left, False),
            # The goat's zone lies over the wolf's right column on the left bank.
            ("the goat's zone over the wolf's loads the goat", ZONES.overlap("LavyKozaImg", "LavyVlkImg"),
             goat_left.copy(left=set(), cargo="koza"), False),
            # The left cargo place lies over the ferryman's left column: it unloads, and does not cross.
            ("the left cargo place over the ferryman unloads", ZONES.overlap("LavyVonImg", "LavyChodImg"), goat_left,
             True),
        ])

    def test_press_and_release_in_different_zones(self):
        app = self.start()
        self.expect(app, START, "first picture")
        nowhere = ZONES.nowhere()
        for press, release in [(PRAVY_KOZA, PRAVY_VLK), (PRAVY_KOZA, nowhere), (nowhere, PRAVY_KOZA),
                               (PRAVY_CHOD, ZONES.overlap("Image2", "PravyKapImg"))]:
            with self.subTest(press=press, release=release):
                time.sleep(CLICK_GAP)
                app.press(*press)
                time.sleep(0.05)
                app.release(*release)
                self.expect_still(app, START, f"press {press} release {release}")
        # A press and release at two points of one zone are a click.
        time.sleep(CLICK_GAP)
        app.press(*PRAVY_KOZA)
        goat_zone = ZONES["PravyKozaImg"]
        app.release(goat_zone.right, goat_zone.bottom)
        self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "press and release in the goat's zone")

    def fast_double_click(self, app, first, second):
        time.sleep(CLICK_GAP)
        app.click(*first)
        time.sleep(0.05)
        app.click(*second)
        self.last_click = time.monotonic()

    def test_second_press_of_double_click_does_not_count(self):
        # The top row of the right cargo place, and the cabbage's zone just above
        # it: the second press of a double click there must not load the cabbage.
        x = ZONES.overlap("Image2", "PravyKapImg")[0]
        cargo, above = (x, ZONES["Image2"].top), (x, ZONES["Image2"].top - 1)
        self.assertEqual((ZONES.at(*cargo).name, ZONES.at(*above).name), ("Image2", "PravyKapImg"))
        app = self.start()
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.play(app, [("goat into the boat", PRAVY_KOZA, goat, False)])
        self.fast_double_click(app, cargo, above)
        self.expect_still(app, START, "double click: unloaded, and no cabbage loaded")
        # The same two clicks apart are two clicks.
        self.play(app, [("goat into the boat again", PRAVY_KOZA, goat, False),
                        ("unload", cargo, START, False),
                        ("load the cabbage", above, START.copy(right={"vlk", "koza"}, cargo="kapusta"), False)])


class ErrorTest(GameCase):
    def test_error_box(self):
        # The wolf's picture is missing: drawing the first game fails, and the
        # error box comes while the window is not yet shown.
        app = App(self.server, [ARGS.zarno_novlk], "Zarno", SIZE, wait=False)
        self.addCleanup(app.close)
        for what in ("the show event", "a click"):
            with self.subTest(what):
                box = self.server.wait_window("Zarno", timeout=10, alive=app.proc)
                geometry = box.get_geometry()
                self.assertGreater(geometry.width, 0)
                if what == "the show event":
                    self.assertEqual(self.server.windows_named("ZARNO"), [], "the window showed before its first game")
                # Answer the box with the Return key, as a player would press OK.
                self.server.focus(box)
                self.server.key("Return")
                self.server.wait_gone("Zarno", timeout=5)
                window = self.server.wait_window("ZARNO", timeout=5, alive=app.proc)
                self.assertTrue(app.alive())
                if what == "the show event":
                    # The game goes on: a click repaints the scene, which fails again.
                    app.window = window
                    time.sleep(0.3)
                    app.click(*PRAVY_KOZA)
        time.sleep(0.5)
        self.assertTrue(app.alive())
        self.assertEqual(app.stderr_text(), "")

    def test_error_text_without_fonts(self):
        # Without core fonts SDL cannot draw its own box. zenity, which needs
        # none, shows every error box where it is on the program's PATH (most
        # desktops have it), the first one before the window shows (the
        # first game cannot be drawn); else the text goes to standard error.
        self.server.close()
        self.server = XServer(self.screen, ("-fp", "built-ins"), wm=ARGS.wm)
        self.addCleanup(self.server.close)
        env = program_env()
        app = App(self.server, [ARGS.zarno_novlk], "ZARNO", SIZE, env=env, wait=False)
        self.addCleanup(app.close)
        line = "Zarno: Resource vlk not found.\n"

        def wait_stderr(text):
            waits.until(app.stderr_text, lambda said: said == text, app.activity, least=5, interval=0.05)
            self.assertEqual(app.stderr_text(), text)

        zenity = shutil.which("zenity", path=env["PATH"])
        for what in ("the show event", "a click"):
            with self.subTest(what):
                if zenity:
                    box = self.server.wait_window("Zarno", timeout=15, alive=app.proc)
                    self.assertEqual(box.get_wm_class(), ("zenity", "Zenity"))
                    command = child_command(app.pid, "zenity")
                    self.assertIsNotNone(command, "no zenity started by the game")
                    self.assertEqual(command[1], "--error", command)
                    self.assertEqual(command[command.index("--title") + 1], "Zarno", command)
                    self.assertEqual(command[command.index("--text") + 1], "Resource vlk not found.", command)
                    if what == "the show event":
                        self.assertEqual(self.server.windows_named("ZARNO"), [],
                                         "the window showed before its first game")
                    self.server.focus(box)
                    self.server.key("Return")
                    self.server.wait_gone("Zarno", timeout=5)
                    wait_stderr("")
                else:
                    wait_stderr(line if what == "the show event" else 2 * line)
                if what == "the show event":
                    app.find_window()
                    time.sleep(0.3)
                    app.click(*PRAVY_KOZA)
        self.assertTrue(app.alive())
        self.assertEqual(app.stop(), 0)




class DenseTest(GameCase):
    """The window on a dense screen: Xft.dpi in the server's resources chooses the factor."""
    screen = "2560x1600x24"

    def start_at(self, dpi, factor, screen=None):
        # On a screen of the case's size unless another is named.
        app = self.start_at_density(screen or self.screen, dpi, factor)
        geometry = app.window.get_geometry()
        self.assertEqual((geometry.width, geometry.height), self.composer.size, f"{dpi} dpi")
        return app

    def test_twice_as_large_at_192_dpi(self):
        app = self.start_at(192, 2)
        self.assertEqual(self.composer.size, (1266, 956))
        self.expect(app, START, "first picture")
        # Every click on the last screen pixel of its client pixel: (x div 2, y div 2) is the client point.
        steps = [(what, (2 * x + 1, 2 * y + 1), state, still) for what, (x, y), state, still in winning_game()]
        self.play(app, steps)
        picture = app.screenshot()
        # The message is set at twice its height: far more red than at 1x, all of it in the band.
        self.assertGreater(red_pixels(picture, self.band), 1000)
        self.assertEqual(red_pixels(picture, ~self.band), 0)
        self.keep(picture, "won at 2x")

    def test_factor_follows_dpi_and_screen(self):
        # 144 dpi (150 %) rounds down to 1; 288 dpi is 3 where the screen has
        # room for 1899 x 1434, and 2 where it has not. The value counts as X
        # gives it, its fraction too; one that is not a number is no density.
        # Where 2 leaves the client area exactly room, or a few pixels, the
        # frame decides: a window manager's frame does not fit, and it is 1.
        framed = 1 if ARGS.wm else 2
        for dpi, screen, factor in [(144, None, 1), (288, None, 3), (288, "1920x1200x24", 2),
                                    ("144.4", None, 2), ("144.0001", None, 2), ("240.3", None, 3),
                                    ("192abc", None, 1), ("0x100", None, 1),
                                    (192, "1266x956x24", framed), (192, "1270x970x24", framed)]:
            with self.subTest(dpi=dpi, screen=screen):
                app = self.start_at(dpi, factor, screen)
                self.expect(app, START, f"first picture at {dpi} dpi")
                # The whole window, frame and bottom row included, is on the screen.
                width, height = (int(v) for v in self.server.screen.split("x")[:2])
                x, y, w, h = self.server.outer_rect(app.window)
                self.assertTrue(0 <= x and x + w <= width and 0 <= y and y + h <= height,
                                f"the {w} x {h} window at {(x, y)} leaves the {width} x {height} screen")
                # The boat's icon is shown larger with the window, each pixel a
                # factor x factor block; the painted sizes stay as they are.
                images = icon_images(app.window, self.server, app.activity)
                self.assertEqual(images[0].shape, (90 * factor, 91 * factor))
                self.assertTrue(np.array_equal(images[0], boat_icon(ARGS.resources, factor)))
                self.assertEqual(sorted(image.shape[0] for image in images[1:]), sorted(painted_icons(ARGS.resources)))
                self.click(app, self.composer.at(PRAVY_KOZA))
                self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), f"goat in at {dpi} dpi")
                app.close()

class KeyTest(GameCase):
    def keys(self, app, steps):
        """Presses each step's key and checks the picture of each step's state."""
        for what, key, state, still in steps:
            self.server.press_chord(key)
            if still:
                self.expect_still(app, state, what)
            else:
                self.expect(app, state, what)

    def started(self, **kwargs):
        app = self.start(**kwargs)
        self.expect(app, START, "first picture")
        self.server.focus(app.window)
        return app

    def test_no_move_taken_back_while_the_help_is_open(self):
        # Under a window manager, which gives the box the keyboard as it comes up.
        app = self.started()
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.keys(app, [("2: goat into the boat", "2", goat, False)])
        self.server.key("F1")
        box = self.server.wait_window("Zarno", timeout=10, alive=app.proc)
        time.sleep(0.5)
        for key in ("u", "Control_L+z"):
            self.server.press_chord(key)
        self.server.focus(box)
        self.server.key("Return")
        self.server.wait_gone("Zarno", timeout=5)
        self.expect_still(app, goat, "U and Ctrl+Z while the help was open")

    def test_held_key_acts_once(self):
        # The server repeats a key held down: a window of our own sees the repeats.
        window = self.server.root.create_window(0, 0, 20, 20, 0, X.CopyFromParent, override_redirect=True,
                                                event_mask=X.KeyPressMask)
        window.map()
        self.server.focus(window)
        self.server.key_down("space")
        time.sleep(1.5)
        self.server.key_up("space")
        presses = 0
        while self.server.conn.pending_events():
            presses += self.server.conn.next_event().type == X.KeyPress
        window.destroy()
        self.assertGreater(presses, 3, "the X server does not repeat a key held down")

        # Space held down over a whole crossing and more: one crossing, the boat stays at the far bank.
        app = self.started()
        self.server.key_down("space")
        time.sleep(3.0)
        self.server.key_up("space")
        self.expect_still(app, START.copy(boat="left"), "one crossing for a held Space")

    def test_key_held_through_a_box_does_nothing(self):
        # The help box closes on Return's release (or its first repeat's); the key
        # still held, the server's repeats reach the game, which never saw it
        # pressed. Space held while the box is answered likewise.
        app = self.started()
        for held, closing in (("Return", None), ("space", "Return")):
            with self.subTest(held=held):
                self.server.key("F1")
                box = self.server.wait_window("Zarno", timeout=10, alive=app.proc)
                self.server.focus(box)
                self.server.key_down(held)
                if closing:
                    self.server.key(closing)
                self.server.wait_gone("Zarno", timeout=5)
                self.server.focus(app.window)
                time.sleep(1.0)
                self.server.key_up(held)
                self.expect_still(app, START, f"{held} held after the help box")
        # A fresh press after the boxes is a press.
        time.sleep(0.5)
        self.server.focus(app.window)
        self.keys(app, [("Return after the boxes", "Return", START.copy(boat="left"), False)])

    def test_help_text_without_fonts(self):
        # Without core fonts SDL cannot draw its box: zenity, which needs none, shows the help where it is on
        # the program's PATH; else the text goes to standard error.
        self.server.close()
        self.server = XServer(self.screen, ("-fp", "built-ins"), wm=ARGS.wm)
        self.addCleanup(self.server.close)
        app = self.started()
        self.server.key("F1")
        line = f"Zarno: {HELP}\n"
        if shutil.which("zenity", path=program_env()["PATH"]):
            box = self.server.wait_window("Zarno", timeout=10, alive=app.proc)
            self.assertEqual(box.get_wm_class(), ("zenity", "Zenity"))
            command = child_command(app.pid, "zenity")
            self.assertIsNotNone(command, "no zenity started by the game")
            self.assertEqual(command[command.index("--text") + 1], HELP, command)
            self.server.focus(box)
            self.server.key("Return")
            self.server.wait_gone("Zarno", timeout=5)
            time.sleep(0.3)
            self.server.focus(app.window)
            line = ""
        waits.until(app.stderr_text, lambda said: said == line, app.activity, least=5, interval=0.05)
        self.assertEqual(app.stderr_text(), line)
        # The game goes on.
        self.keys(app, [("2 after the help", "2", START.copy(right={"vlk", "kapusta"}, cargo="koza"), False)])
        self.assertEqual(app.stderr_text(), line)


def read_text(picture):
    """The words that tesseract reads in a picture (an array of RGB rows), each with its height in the picture's
    pixels, in reading order. The picture is made dark on light and enlarged three times for the reading, which
    takes it as one column of lines (the box's own layout; the automatic page layout can take a title bar and the
    first line for one block and lose the line); Slovak where tesseract has it."""
    grey = Image.fromarray(picture).convert("L")
    if np.asarray(grey).mean() < 128:
        grey = Image.eval(grey, lambda v: 255 - v)
    grey = grey.resize((grey.width * 3, grey.height * 3), Image.LANCZOS)
    langs = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True, check=True).stdout.split()
    with tempfile.TemporaryDirectory(prefix="zarno-ocr-") as folder:
        path = os.path.join(folder, "box.png")
        grey.save(path)
        # One thread: tesseract's threads wait for each other spinning, which on a busy machine takes minutes.
        tsv = subprocess.run(["tesseract", path, "-", "-l", "slk" if "slk" in langs else "eng", "--psm", "4", "tsv"],
                             capture_output=True, text=True, check=True,
                             env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    words = []
    for row in tsv.splitlines()[1:]:
        fields = row.split("\t")
        if len(fields) == 12 and fields[0] == "5" and fields[11].strip():
            words.append((fields[11].strip(" .,;:"), int(fields[9]) / 3))
    return words


class BoxTest(GameCase):
    """The help box as a player sees it: whole on the screen, its text readable from its first word to its last,
    its letters growing with the factor; the keys of its OK button; and what is given to the game's window while
    it is up, which is dropped. --hide-zenity: SDL's box, where zenity is missing."""

    # The help's first word, one of its middle and its last, as the box shows them.
    WORDS = (HELP.split()[0], "Znovu", HELP.split()[-1].strip("."))

    def help_box(self, screen, dpi, factor):
        """The game at a density on a screen of that size with its help box up: the game, the box, and the box's
        picture as it stands on the screen, frame included."""
        app = self.start_at_density(screen, dpi, factor)
        self.expect(app, START, "first picture")
        self.server.focus(app.window)
        self.server.key("F1")
        box = self.server.wait_window("Zarno", timeout=10, alive=app.proc)
        self.assertEqual(box.get_wm_class() == ("zenity", "Zenity"), not ARGS.hide_zenity)
        width, height = (int(v) for v in screen.split("x")[:2])
        # Drawn once it stands still: two pictures alike, a moment apart.
        picture, before, deadline = None, None, time.monotonic() + 5
        while time.monotonic() < deadline:
            time.sleep(0.3)
            x, y, w, h = self.server.outer_rect(box)
            picture = self.server.grab(self.server.root, max(x, 0), max(y, 0), min(w, width - max(x, 0)),
                                       min(h, height - max(y, 0)))
            if before is not None and np.array_equal(before, picture):
                break
            before = picture
        self.assertTrue(0 <= x and 0 <= y and x + w <= width and y + h <= height,
                        f"the {w} x {h} box at {(x, y)} leaves the {width} x {height} screen")
        self.keep(picture, f"{'SDL' if ARGS.hide_zenity else 'zenity'} help box {screen} at {dpi} dpi"
                           f"{' under ' + ARGS.wm if ARGS.wm else ''}")
        return app, box, picture

    def close_box(self, box, key, focus=False):
        """Answers the box with `key`: under a window manager, which gives the box the keyboard, as it comes up;
        without one, or with `focus`, the box given the keyboard first. What the player does next comes a moment
        after the box has gone."""
        if focus or not ARGS.wm:
            self.server.focus(box)
        self.server.key(key)
        self.server.wait_gone("Zarno", timeout=5)
        time.sleep(0.3)

    def test_help_box_whole_and_readable(self):
        heights = {}
        sizes = [("1024x768", 96, 1)] + ([] if ARGS.hide_zenity else [("2048x1536", 192, 2)])
        for screen, dpi, factor in sizes:
            with self.subTest(screen=screen, dpi=dpi):
                app, box, picture = self.help_box(screen + "x24", dpi, factor)
                words = read_text(picture)
                read = [word for word, _ in words]
                for word in self.WORDS:
                    self.assertIn(word, read, f"{word!r} not read in the box ({' '.join(read)})")
                first, last = read.index(self.WORDS[0]), len(read) - 1 - read[::-1].index(self.WORDS[2])
                self.assertLess(first, read.index(self.WORDS[1]))
                self.assertLess(read.index(self.WORDS[1]), last)
                heights[factor] = float(np.median([h for _, h in words]))
                self.close_box(box, "Return")
                self.expect_still(app, START, "the help box answered with Enter", duration=0.5)
        if 2 in heights:
            # Twice as tall, within the pixel that a hinted face's sizes round to at each factor.
            self.assertGreaterEqual(heights[2], 2 * heights[1] - 2, f"median word heights {heights}")

    def test_box_keys(self):
        app, box, _ = self.help_box("2048x1536x24", 96, 1)
        # SDL's box has no key for its button but Enter and Escape.
        for key in ("Return", "Escape") if ARGS.hide_zenity else ("Return", "space", "Escape"):
            with self.subTest(key=key):
                if key != "Return":
                    self.server.focus(app.window)
                    self.server.key("F1")
                    box = self.server.wait_window("Zarno", timeout=10, alive=app.proc)
                    time.sleep(0.5)
                self.close_box(box, key)
                self.assertTrue(app.alive())
        # What is given to the game's window while the box is up is a shared scenario's (test_conformance.py).


    def test_picture_kept_while_the_box_is_up(self):
        # What the box uncovers of the game's window, as the window manager moves the box over the picture
        # or the window under the box, is painted again at once, as a window under a system's modal box is:
        # the picture whole in a real screenshot of the screen while the box is still up (what the box covers
        # taken as it should be).
        app, box, _ = self.help_box("2048x1536x24", 96, 1)
        expected = self.composer.client(START)

        def box_moved_over_the_picture():
            cx, cy = app.root_point(0, 0)
            for dx, dy in ((60, 40), (300, 200), (-100, 300)):
                box.configure(x=max(cx + dx, 0), y=max(cy + dy, 0))
                self.server.conn.sync()
                time.sleep(0.2)
            box.configure(x=0, y=0)

        def window_moved_under_the_box():
            cx, cy = app.root_point(0, 0)
            box.configure(x=cx + 150, y=cy + 100)
            self.server.conn.sync()
            time.sleep(0.3)
            app.window.configure(x=cx + 420, y=cy + 330)

        for how in (box_moved_over_the_picture, window_moved_under_the_box):
            with self.subTest(how=how.__name__):
                before = self.server.position(app.window)
                how()
                self.server.conn.sync()
                time.sleep(0.3)

                def screen():
                    # The client area as the screen shows it, with what the box's frame covers (all of its
                    # window, with the borders a window manager may leave out of the extents it reports)
                    # taken as expected.
                    cx, cy = app.root_point(0, 0)
                    picture = self.server.grab(self.server.root, cx, cy, *self.composer.size)
                    frame = self.server.toplevel(box).get_geometry()
                    x, y = frame.x, frame.y
                    w, h = frame.width + 2 * frame.border_width, frame.height + 2 * frame.border_width
                    x0, y0, x1, y1 = max(x - cx, 0), max(y - cy, 0), max(x + w - cx, 0), max(y + h - cy, 0)
                    picture[y0:y1, x0:x1] = expected[y0:y1, x0:x1]
                    return picture

                self.expect_on(Looks(screen, self.composer), START, f"{how.__name__}: the picture", CROSSING)
                self.assertTrue(self.server.windows_named("Zarno"), "the box closed")
                if how is window_moved_under_the_box:
                    self.assertNotEqual(self.server.position(app.window), before, "the window did not move")
        self.close_box(box, "Return", focus=True)
        self.expect_still(app, START, "the help box answered", duration=0.5)


class AccessibilityBusTest(GameCase):
    """The game goes onto the accessibility bus while the session's status says accessibility is on, and
    nowhere else; a bus or status that never answers holds neither a move nor the end. (What the real screen
    reader then reads of it: tests/orca.)"""

    def short_game(self, app):
        """A load, a crossing with an eating, a restart, a load and a move taken back, each picture checked."""
        for what, key, state, _ in eating("the goat eats the cabbage", START, by="key"):
            self.server.press_chord(key)
            self.expect(app, state, what)
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        for what, key, state in [("F2: a new game", "F2", START), ("2: the goat into the boat", "2", goat),
                                 ("U: the load taken back", "u", START)]:
            self.server.press_chord(key)
            self.expect(app, state, what)

    def started(self, env):
        app = self.start(env=env)
        self.expect(app, START, "first picture")
        self.server.focus(app.window)
        return app

    def session(self, enabled, silent_status=False, registry=False):
        """A private session bus with the status service saying `enabled` (None: no session bus at all), its
        accessibility bus a socket that never answers, or (`registry`) a bus whose registry never answers a key;
        the game's environment to find them."""
        bus_socket = Listener()
        self.addCleanup(bus_socket.close)
        env = program_env()
        if enabled is None:
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(bus_socket.folder, "no-bus")
            return bus_socket, None, env
        bus = SessionBus()
        self.addCleanup(bus.close)
        a11y_address = bus_socket.address
        if registry:
            a11y_bus = SessionBus()
            self.addCleanup(a11y_bus.close)
            self.registry = SilentRegistry(a11y_bus.address)
            self.addCleanup(self.registry.close)
            a11y_address = a11y_bus.address
        status = StatusService(bus.address, enabled, a11y_address, silent=silent_status)
        self.addCleanup(status.close)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        return bus_socket, status, env

    def test_on_the_bus_only_while_accessibility_is_on(self):
        for what, enabled in [("accessibility off", False), ("no session bus", None)]:
            with self.subTest(what):
                bus_socket, status, env = self.session(enabled)
                app = self.started(env)
                self.short_game(app)
                time.sleep(0.5)
                self.assertEqual(bus_socket.connections, 0, "the accessibility bus was reached")
                if status:
                    self.assertGreater(status.asked, 0, "the status was never asked")
                    # Turned on during the game (Orca started), it is followed at once.
                    status.set_enabled(True)
                    deadline = time.monotonic() + 5
                    while bus_socket.connections == 0 and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertEqual(bus_socket.connections, 1, "the accessibility bus was not reached")
                    self.server.press_chord("2")
                    self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "2 with the bus hanging")
                    # Turned off again (the desktop's switch), the game leaves the bus; on again, it comes back.
                    status.set_enabled(False)
                    deadline = time.monotonic() + 5
                    while bus_socket.open_connections() and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertEqual(bus_socket.open_connections(), 0, "the game stayed on the bus")
                    status.set_enabled(True)
                    deadline = time.monotonic() + 5
                    while bus_socket.connections < 2 and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertEqual((bus_socket.connections, bus_socket.open_connections()), (2, 1))
                self.assertEqual(app.stop(), 0)
                self.assertEqual(app.stderr_text(), "")

    def test_a_hanging_bus_holds_nothing(self):
        """An accessibility bus that takes the connection and never answers, or a status service that never
        answers: the moves go on at their pace, and the game ends within a second of being asked to, by its
        close box or by SIGTERM."""
        for what, silent_status, registry, how in [("a hanging accessibility bus", False, False, "close box"),
                                                   ("a hanging accessibility bus", False, False, "SIGTERM"),
                                                   ("a hanging status", True, False, "SIGTERM"),
                                                   ("a registry that answers no key", False, True, "SIGTERM")]:
            with self.subTest(what, how=how):
                bus_socket, status, env = self.session(True, silent_status, registry)
                app = self.started(env)
                if registry:
                    deadline = time.monotonic() + 5
                    while not self.registry.embedded and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertEqual(self.registry.embedded, 1, "the game never came to the registry")
                self.short_game(app)
                if registry:
                    # Every key went to the screen reader (the first waited for it a moment, no other did).
                    self.assertGreaterEqual(self.registry.keys, 6, "the keys were not offered")
                elif silent_status:
                    self.assertGreater(status.asked, 0, "the status was never asked")
                else:
                    self.assertEqual(bus_socket.connections, 1, "the game never reached the accessibility bus")
                asked = time.monotonic()
                if how == "SIGTERM":
                    os.kill(app.pid, signal.SIGTERM)
                else:
                    app.close_window()
                try:
                    code = app.proc.wait(timeout=1.0)
                except subprocess.TimeoutExpired:
                    self.fail(f"the game still runs 1 s after its {how}")
                self.assertLess(time.monotonic() - asked, 1.0)
                self.assertEqual(code, 0, app.stderr_text())
                self.assertEqual(app.stderr_text(), "")


class PointerTest(GameCase):
    def wait_shape(self, app, shape, timeout=3.0):
        """Whether the pointer comes to have `shape`: past `timeout` seconds, while the game is busy
        (harness.waits)."""
        return waits.until(self.server.pointer_shape, lambda seen: seen == shape, app.activity, least=timeout,
                           interval=0.02)[1]

    def test_still_pointer_over_a_zone_wakes_nothing(self):
        # Which zones show the hand is a shared scenario's (test_conformance.py); here the hand over a live zone
        # is the start of a wait in which nothing may wake the game.
        hand = self.server.font_cursor_shapes({"hand": 60})["hand"]  # XC_hand2
        app = self.start()
        self.expect(app, START, "first picture")
        self.server.move_to(*app.root_point(*ZONES.point("PravyVlkImg")))
        self.assertTrue(self.wait_shape(app, hand), "over the wolf: the hand expected")
        IdleTest.idle(self, app, "pointer over a zone")


class MoveTest(GameCase):
    def test_crossing_goes_on_while_the_window_is_moved(self):
        # The window manager moves the window while the player holds its title
        # bar; the game's own loop goes on meanwhile, so the crossing does too.
        if not ARGS.wm:
            self.skipTest("needs a window manager (--wm)")
        app = self.start()
        self.expect(app, START, "first picture")
        x, y, w, _ = self.server.outer_rect(app.window)
        title = (x + w // 2, y + self.server.frame_extents(app.window)[2] // 2)
        before = self.server.position(app.window)
        docked = self.composer.client(START.copy(boat="left"))
        # The frames as the X server took them: however late the pictures below are taken, none is missed.
        damage = Damage(self.server, app.window)
        self.addCleanup(damage.close)
        # The game, the X server and the window manager: how long the machine kept them from running.
        busy = [app.pid, self.server.proc.pid, self.server.wm.pid]
        withheld = waits.withheld(busy)
        self.click(app, PRAVY_CHOD)
        clicked = server_ms()
        # The title bar is pressed once the crossing shows.
        self.assertTrue(app.wait_picture(lambda p: bool(differences(p, self.composer.client(START), False, self.band)),
                                         timeout=0.5, interval=0.01)[1], "no crossing")
        self.server.move_to(*title)
        time.sleep(0.05)
        self.server.button(True)
        pictures = []
        try:
            for step in range(1, 11):
                time.sleep(0.05)
                self.server.move_to(title[0] + 4 * step, title[1] + 2 * step)
            # Held still from here on, the title bar still pressed, until the crossing has docked.
            still = server_ms()

            def docked_at(picture):
                pictures.append(picture.tobytes())
                return not differences(picture, docked, False, self.band)
            _, arrived = app.wait_picture(docked_at, timeout=2.2, interval=0.02)
            held = self.server.root.query_pointer().mask & X.Button1Mask
            moved = self.server.position(app.window)
            frames = damage.frames()
            withheld = waits.withheld(busy) - withheld
        finally:
            self.server.button(False)
        self.assertNotEqual(moved, before, "the window manager did not move the window")
        self.assertTrue(held, "the title bar was not held")
        self.assertTrue(arrived, "the crossing did not end while the title bar was held")
        distinct = len(set(pictures))
        self.assertGreater(distinct, 1, f"the boat stood still while the window was held ({distinct} pictures)")
        # The frames drawn while it was held still, and the docked one, on the server's clock.
        drawn = [t for t in frames if t >= still]
        self.assertGreater(len(drawn), 10, f"the boat stood still while the window was held ({len(drawn)} frames)")
        docked_after = (frames[-1] - clicked) / 1000
        self.assertGreater(docked_after, 1.4)
        # Later by no more than the machine withheld from them.
        self.assertLess(docked_after, 1.9 + withheld, f"{withheld:.3f} s withheld")


class IdleTest(GameCase):
    def idle(self, app, what, seconds=3.0):
        time.sleep(0.3)
        cpu, woke = app.cpu_seconds(), wakeups(app.pid)
        time.sleep(seconds)
        cpu, woke = app.cpu_seconds() - cpu, wakeups(app.pid) - woke
        self.assertLessEqual(cpu, 0.02, f"{what}: {cpu:.3f} s of CPU in {seconds} s idle")
        self.assertLessEqual(woke, 1, f"{what}: woke {woke} times in {seconds} s idle")

    def test_idle_uses_no_cpu(self):
        app = self.start()
        self.expect(app, START, "first picture")
        self.idle(app, "after the start")
        # After a crossing the timer is off again and nothing wakes the game.
        self.click(app, PRAVY_CHOD)
        self.expect(app, START.copy(boat="left"), "crossing")
        self.idle(app, "after a crossing")


class NoDisplayTest(unittest.TestCase):
    def test_no_display_is_a_failed_start(self):
        # Where no window system answers (a terminal over SSH, a text console)
        # SDL would fall back to a video driver that shows nothing, and the
        # game would run unseen for ever. It ends at once with the reason.
        runtime = tempfile.mkdtemp(prefix="zarno-e2e-runtime-")  # keeps libwayland's own complaint away
        self.addCleanup(shutil.rmtree, runtime, True)
        for what, driver in [("no display", None), ("SDL's offscreen driver", "offscreen"),
                             ("SDL's dummy driver", "dummy")]:
            with self.subTest(what):
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                env["XDG_RUNTIME_DIR"] = runtime
                if driver:
                    env["SDL_VIDEODRIVER"] = driver
                started = time.monotonic()
                done = subprocess.run([ARGS.zarno], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, timeout=10)
                elapsed = time.monotonic() - started
                text = done.stderr.decode(errors="replace")
                self.assertEqual(done.returncode, 1, text)
                self.assertLess(elapsed, 1.0)
                self.assertRegex(text, re.compile(r"\AZarno: Cannot open the display: [^\n]*x11 not available[^\n]*\.\n\Z"))


def main():
    parser = cli.game_parser(__doc__)
    parser.add_argument("--wm", choices=["openbox", "metacity"])
    parser.add_argument("--hide-zenity", action="store_true")
    cli.run(parser, ARGS)


if __name__ == "__main__":
    main()
