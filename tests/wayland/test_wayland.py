#!/usr/bin/python3
"""End-to-end tests of the game as a Wayland client of a private, headless sway.

Each test starts its own sway (one output at the scale --scale gives) and its
own game, with no X display: the game's own window on Wayland. Its client area
in grim's screenshots is compared exactly with the pictures painted for the
factor (compose.Composer), clicks and keys come from the tests' virtual
pointer and keyboard (vinput.c). FallbackTest starts the game where Wayland is
not there (on Xvfb) and on X11 inside the compositor (a rootful Xwayland).

Usage: test_wayland.py --zarno PATH --zarno-novlk PATH --vinput PATH --resources DIR [--scale 1|2|3]
                       [unittest names...]
"""

import argparse
import os
import shutil
import tempfile
import time
import unittest

import numpy as np

from harness import cli, waits
from harness.compose import CLIENT_H, CLIENT_W, Composer, State, red_pixels
from harness.games import eating, undo_game_by_keys, winning_game_by_clicks, winning_game_by_keys
from harness.looks import Looks, PictureCase
from harness.xdriver import App, XServer
from harness.zones import Zones
from sway import Sway, WaylandApp

ARGS = argparse.Namespace(zarno=None, zarno_novlk=None, vinput=None, resources=None, scale=1)

OUTPUT = (2400, 1560)  # room for the window at 3 (1899 x 1434 and the title bar), a whole logical size at 1, 2 and 3
CLICK_GAP = 0.6        # separate clicks near one point further apart than a double click
CROSSING = 6.0         # the longest wait for a crossing (it takes about 1.5 s)
STILL = 2.0            # how long a picture must stay unchanged when a step should do nothing
ZONES = Zones()
START = State()


class WaylandCase(PictureCase, unittest.TestCase):
    shots = "zarno-wayland"
    poll = 0.05

    def setUp(self):
        self.scale = ARGS.scale
        self.sway = Sway(ARGS.vinput, *OUTPUT, self.scale)
        self.addCleanup(self.sway.close)
        self.composer = Composer(ARGS.resources, self.scale)
        self.last_click = 0.0

    def start(self):
        app = WaylandApp(self.sway, [ARGS.zarno], self.composer.size)
        self.addCleanup(app.close)
        self.expect(app, START, "first picture")
        return app

    def keep(self, picture, what):
        return super().keep(picture, f"{what} at {self.scale}")

    def expect(self, app, state, what, timeout=CROSSING):
        return self.expect_on(Looks(app.screenshot, self.composer, app.activity), state, what, timeout)

    def expect_still(self, app, state, what):
        self.expect_still_on(Looks(app.screenshot, self.composer, app.activity), state, what, CROSSING, STILL)

    def click(self, app, point):
        """A click on the client point's last screen pixel: the game takes (x div s, y div s)."""
        wait = self.last_click + CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        s = self.scale
        app.click(s * point[0] + s - 1, s * point[1] + s - 1)
        self.last_click = time.monotonic()

    def play(self, app, steps, act):
        Looks.play(steps, act, lambda state, what: self.expect(app, state, what),
                   lambda state, what: self.expect_still(app, state, what))


class WindowTest(WaylandCase):
    def test_window(self):
        app = self.start()
        view = app.view
        self.assertEqual(view["shell"], "xdg_shell", "the game is not a Wayland client")
        self.assertEqual(view["name"], "ZARNO")
        self.assertEqual(view["app_id"], "zarno")
        # Fixed at its size, so that the tiling compositor floats it.
        self.assertEqual(view["type"], "floating_con")
        self.assertEqual((view["window_rect"]["width"], view["window_rect"]["height"]), (CLIENT_W, CLIENT_H))
        self.keep(app.screenshot(), "first picture")


class GameTest(WaylandCase):
    def test_winning_game(self):
        app = self.start()
        steps = [(what, ZONES.point(zone), state, still) for what, zone, state, still in winning_game_by_clicks(START)]
        self.play(app, steps, lambda point: self.click(app, point))
        self.keep(app.screenshot(), "won")

    def test_eating(self):
        app = self.start()
        steps = [(what, ZONES.point(zone), state, still)
                 for what, zone, state, still in eating("the goat eats the cabbage", START)]
        self.play(app, steps, lambda point: self.click(app, point))
        picture = app.screenshot()
        # The message is set at the factor's height, all of it in its band.
        band = self.composer.band_mask()
        self.assertGreater(red_pixels(picture, band), 250 * self.scale * self.scale)
        self.assertEqual(red_pixels(picture, ~band), 0)
        self.keep(picture, "eaten")
        self.play(app, [("restart", ZONES.point("ZnovuImage"), START, False)], lambda point: self.click(app, point))


class KeyTest(WaylandCase):
    def test_winning_game_with_keys(self):
        app = self.start()
        self.play(app, winning_game_by_keys(START), self.sway.press_chord)

    def test_moves_taken_back_and_made_again(self):
        app = self.start()
        self.play(app, undo_game_by_keys(START), self.sway.press_chord)


class ErrorBoxTest(WaylandCase):
    def test_error_box(self):
        # The wolf's picture is missing: the error box comes before the window, and again on a click; the game
        # waits for each and goes on.
        app = WaylandApp(self.sway, [ARGS.zarno_novlk], self.composer.size, wait=False)
        self.addCleanup(app.close)
        for what in ("the show event", "a click"):
            with self.subTest(what):
                box = self.sway.wait_view(lambda v: v["pid"] != app.proc.pid, timeout=10.0, alive=app.proc)
                self.assertGreater(box["window_rect"]["width"], 0)
                if what == "the show event":
                    self.assertEqual([v for v in self.sway.views() if v["pid"] == app.proc.pid], [],
                                     "the window showed before its first game")
                self.sway.press_chord("Return")
                self.assertTrue(self.sway.wait_views_gone(lambda v: v["pid"] != app.proc.pid, 5.0, app.proc),
                                "the box did not close")
                app.refresh()
                self.assertTrue(app.alive())
                if what == "the show event":
                    time.sleep(0.3)
                    self.click(app, ZONES.point("PravyKozaImg"))
        time.sleep(0.5)
        self.assertTrue(app.alive())


class PointerTest(WaylandCase):
    def pointer_at(self, app, point):
        """The pointer's picture at a client point: where a shot with it there differs from one without it,
        in the 48 x 48 screen pixels from it."""
        s = self.scale
        app.sway.move_to(*(o + v / s for o, v in zip(app.client_logical(), (s * point[0], s * point[1]))))
        # The game turns the pointer with the next motion it handles: the shot once it and the game are at rest.
        with_it = waits.settle(app.screenshot, app.activity)
        self.sway.park()
        without = waits.settle(app.screenshot, app.activity)
        x, y = s * point[0], s * point[1]
        return (with_it[y:y + 48, x:x + 48] != without[y:y + 48, x:x + 48]).any(axis=2)

    def test_hand_over_live_zones(self):
        app = self.start()
        sky = (300, 40)  # above everything: no click changes anything there
        arrow = self.pointer_at(app, sky)
        self.assertGreater(arrow.sum(), 20, "no pointer drawn over the sky")
        for zone in ("PravyKozaImg", "PravyChodImg"):
            with self.subTest(zone=zone):
                hand = self.pointer_at(app, ZONES.point(zone))
                self.assertGreater(hand.sum(), 20, f"no pointer drawn over {zone}")
                self.assertFalse(np.array_equal(hand, arrow), f"the arrow over the live {zone}")
        # Back over the sky it is the arrow again.
        self.assertTrue(np.array_equal(self.pointer_at(app, sky), arrow))


class BoxTest(WaylandCase):
    def test_help_box(self):
        app = self.start()
        self.sway.press_chord("F1")
        box = self.sway.wait_view(lambda v: v["pid"] != app.proc.pid, timeout=10.0, alive=app.proc)
        self.assertTrue(box["visible"], box)
        # While the box is open the game waits for it; Enter closes it.
        self.assertTrue(app.alive())
        self.sway.press_chord("Return")
        self.assertTrue(self.sway.wait_views_gone(lambda v: v["pid"] != app.proc.pid, 10.0, app.proc),
                        "the box did not close")
        # The game goes on, with the keyboard back in its window.
        self.play(app, [("goat into the boat", "2", START.copy(right={"vlk", "kapusta"}, cargo="koza"), False)],
                  self.sway.press_chord)


class ScaleChangeTest(WaylandCase):
    def test_scale_change(self):
        # The window goes to a second output of a scale one more: it takes the new factor and the game goes on.
        app = self.start()
        goat_in = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.play(app, [("goat into the boat", "2", goat_in, False)], self.sway.press_chord)
        self.scale += 1
        self.sway.msg("create_output")
        self.sway.msg("output", "HEADLESS-2", "resolution", f"{OUTPUT[0]}x{OUTPUT[1]}",
                      "position", str(OUTPUT[0] // ARGS.scale), "0", "scale", str(self.scale))
        self.sway.msg(f"[pid={app.proc.pid}]", "move", "container", "to", "output", "HEADLESS-2")
        app.output = "HEADLESS-2"
        self.composer = Composer(ARGS.resources, self.scale)
        app.client_size = self.composer.size
        self.expect(app, goat_in, "the goat in the boat on the other output")
        self.keep(app.screenshot(), "on the other output")
        across = goat_in.copy(cargo=None, left={"koza"}, boat="left")
        self.play(app, [("goat across", ZONES.point("PravyChodImg"), across, False)],
                  lambda point: self.click(app, point))


class LoweredTest(WaylandCase):
    def test_factor_lowered_to_fit(self):
        # At scale 3 a 1920 x 1080 output has no room for the window at 3 (1899 x 1434): it is drawn at 2, exactly.
        self.sway.close()
        self.sway = Sway(ARGS.vinput, 1920, 1080, 3)
        self.addCleanup(self.sway.close)
        self.scale = 2
        self.composer = Composer(ARGS.resources, 2)
        app = self.start()
        goat_in = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.play(app, [("goat into the boat", ZONES.point("PravyKozaImg"), goat_in, False)],
                  lambda point: self.click(app, point))


class FractionalTest(unittest.TestCase):
    def test_fractional_scale(self):
        # At 150 % and 250 % the window is drawn at 1 and the compositor scales all of it: its logical size is the
        # client size at 1, and the game plays.
        for scale in ("1.5", "2.5"):
            with self.subTest(scale=scale):
                sway = Sway(ARGS.vinput, *OUTPUT, scale)
                self.addCleanup(sway.close)
                app = WaylandApp(sway, [ARGS.zarno], (CLIENT_W, CLIENT_H))
                self.addCleanup(app.close)
                time.sleep(0.5)
                view = app.refresh()
                self.assertEqual((view["window_rect"]["width"], view["window_rect"]["height"]), (CLIENT_W, CLIENT_H))
                self.assertEqual(view["type"], "floating_con")
                before = sway.screenshot()
                sway.press_chord("2")
                _, changed = waits.until(sway.screenshot, lambda now: not (now == before).all(), app.activity,
                                         least=CROSSING, interval=0.1)
                self.assertTrue(changed, f"the goat did not go into the boat at {scale}")
                self.assertTrue(app.alive())


class FallbackTest(PictureCase, unittest.TestCase):
    shots = "zarno-wayland"
    poll = 0.05

    def expect(self, app, state, what):
        return self.expect_on(Looks(app.screenshot, Composer(ARGS.resources), app.activity), state, what, CROSSING)

    def play_clicks(self, app):
        last = 0.0
        for what, zone, state, still in winning_game_by_clicks(START):
            time.sleep(max(0.0, last + CLICK_GAP - time.monotonic()))
            app.click(*ZONES.point(zone))
            last = time.monotonic()
            if still:
                self.expect_still_on(Looks(app.screenshot, Composer(ARGS.resources), app.activity), state, what,
                                     CROSSING, STILL)
            else:
                self.expect(app, state, what)

    def test_no_wayland_display(self):
        # A session whose Wayland socket leads nowhere: the game starts on X11.
        runtime = tempfile.mkdtemp(prefix="zarno-wayland-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        open(os.path.join(runtime, "wayland-0"), "w").close()
        server = XServer()
        self.addCleanup(server.close)
        app = App(server, [ARGS.zarno], "ZARNO", (CLIENT_W, CLIENT_H),
                  env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        self.addCleanup(app.close)
        self.expect(app, START, "first picture on X11")
        self.play_clicks(app)

    def xwayland(self):
        """A sway and an Xwayland inside it that accepts the game (-ac)."""
        sway = Sway(ARGS.vinput, 1280, 1024, 1)
        self.addCleanup(sway.close)
        server = XServer(server=["Xwayland", "-ac"], env=dict(os.environ, **sway.env))
        self.addCleanup(server.close)
        return sway, server

    def test_on_xwayland(self):
        # The game on X11 inside the compositor.
        _, server = self.xwayland()
        runtime = tempfile.mkdtemp(prefix="zarno-wayland-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        app = App(server, [ARGS.zarno], "ZARNO", (CLIENT_W, CLIENT_H), env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        self.addCleanup(app.close)
        self.expect(app, START, "first picture on Xwayland")
        self.play_clicks(app)

    def test_no_gl_driver(self):
        # Wayland is there but the window's renderer cannot be made (no GL driver): the game is on X11.
        sway, server = self.xwayland()
        # App keeps a program off Wayland: the game is given the compositor's display through env.
        app = App(server, ["env", *(f"{k}={v}" for k, v in sway.env.items()), ARGS.zarno], "ZARNO",
                  (CLIENT_W, CLIENT_H),
                  env=dict(os.environ, LIBGL_DRIVERS_PATH="/nonexistent", __EGL_VENDOR_LIBRARY_FILENAMES="/nonexistent"))
        self.addCleanup(app.close)
        self.assertEqual([v for v in sway.views() if v["pid"] == app.pid], [], "the game has a Wayland window")
        self.expect(app, START, "first picture on X11 without GL")
        app.click(*ZONES.point("PravyKozaImg"))
        self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "goat into the boat without GL")


def main():
    parser = cli.game_parser(__doc__)
    parser.add_argument("--vinput", required=True)
    parser.add_argument("--scale", type=int, default=1)
    cli.run(parser, ARGS)


if __name__ == "__main__":
    main()
