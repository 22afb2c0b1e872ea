#!/usr/bin/python3
"""End-to-end tests of the game as a Wayland client of a private, headless sway.

Each test starts its own sway (one output at the scale --scale gives) and its
own game, with no X display: the game's own window on Wayland. Its client area
in grim's screenshots is compared exactly with the pictures painted for the
factor (compose.Composer), clicks and keys come from the tests' virtual
pointer and keyboard (vinput.c). FillTest plays at fractional scales, where the
compositor scales the picture to fill the window. FallbackTest starts the game
where Wayland is not there (on Xvfb), on X11 inside the compositor (a rootful
Xwayland), where the compositor lacks what the window needs and where it
refuses the window before it shows; DecorationTest where it draws no title
bar; OrcaTest has the window read by the real Orca (tests/orca). A
compositor's missing globals are hidden from the game, and its refusals
provoked, by hideglobals.c, preloaded. The games, the pointer's shape and the
help box that every front end plays alike are the shared scenarios', played on
this window by test_conformance.py.

Usage: test_wayland.py --zarno PATH --zarno-novlk PATH --vinput PATH --hide-globals PATH --resources DIR
                       [--scale 1|2|3]
                       [unittest names...]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time
import unittest

import numpy as np
from PIL import Image

from harness import cli, waits
from harness.compose import CLIENT_H, CLIENT_W, Composer, State
from harness.games import winning_game_by_clicks
from harness.looks import Looks, PictureCase
from harness.xdriver import App, XServer, program_env
from harness.zones import Zones
from sway import Sway, WaylandApp

ARGS = argparse.Namespace(zarno=None, zarno_novlk=None, vinput=None, hide_globals=None, resources=None, scale=1)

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


class BoxTest(WaylandCase):
    def help_box(self, app):
        """F1 in the game's window, and the help box's window once it shows."""
        self.sway.press_chord("F1")
        return self.sway.wait_view(lambda v: v["pid"] != app.proc.pid, timeout=10.0, alive=app.proc)

    def goat_into_the_boat(self, app):
        """The game going on after the box, with the keyboard back in its window: the goat into the boat."""
        self.play(app, [("goat into the boat", "2", START.copy(right={"vlk", "kapusta"}, cargo="koza"), False)],
                  self.sway.press_chord)

    def test_window_painted_under_the_box(self):
        # While the box is up the window keeps its picture: wherever the box leaves it, over it or moved away, and
        # with the window moved under the box, its client area is the picture.
        app = self.start()
        box = self.help_box(app)
        expected = np.asarray(self.composer.client(START))
        steps = (("the box over the window", [f"[pid={box['pid']}]", "move", "position", "center"]),
                 ("the box moved away", [f"[pid={box['pid']}]", "move", "position", "0", "0"]),
                 ("the window moved under the box", [f"[pid={app.proc.pid}]", "move", "left", "20"]),
                 ("the window moved back", [f"[pid={app.proc.pid}]", "move", "right", "20"]))
        for what, command in steps:
            with self.subTest(what):
                self.sway.msg(*command)
                deadline = time.monotonic() + STILL
                while True:
                    wrong = self.outside_box(app, box["pid"], expected)
                    if not wrong or time.monotonic() > deadline:
                        break
                    time.sleep(0.1)
                if wrong:
                    self.fail(f"{what}: {wrong} pixels outside the box are not the picture "
                              f"(screenshot {self.keep(app.screenshot(), what)})")
        self.sway.press_chord("Return")
        deadline = time.monotonic() + 10.0
        while any(v["pid"] != app.proc.pid for v in self.sway.views()):
            self.assertLess(time.monotonic(), deadline, "the box did not close")
            time.sleep(0.05)
        self.expect(app, START, "the picture after the box")

    def test_sdl_box_without_zenity(self):
        # Without zenity the help is SDL's box, on the session's Xwayland; Enter closes it and the game goes on.
        server = XServer(server=["Xwayland", "-ac"], env=dict(os.environ, **self.sway.env))
        self.addCleanup(server.close)
        path = program_env(hide_zenity=True)["PATH"]
        app = WaylandApp(self.sway, ["env", f"DISPLAY={server.name}", f"PATH={path}", ARGS.zarno], self.composer.size)
        self.addCleanup(app.close)
        self.expect(app, START, "first picture")
        self.sway.press_chord("F1")
        box = server.wait_window("Zarno", timeout=10.0, alive=app.proc)
        self.assertTrue(app.alive())
        server.focus(box)
        server.press_chord("Return")
        server.wait_gone("Zarno", timeout=10.0)
        self.goat_into_the_boat(app)

    def test_sigterm_with_the_box_up(self):
        # A SIGTERM (a logout) while the box is up ends the game at once, and its box with it.
        app = self.start()
        box = self.help_box(app)
        app.proc.terminate()
        deadline = time.monotonic() + 1.0
        while app.alive() or any(v["pid"] == box["pid"] for v in self.sway.views()):
            self.assertLess(time.monotonic(), deadline, "the game or its box still there a second after SIGTERM")
            time.sleep(0.05)

    def outside_box(self, app, box_pid, expected):
        """How many pixels of the client area outside the box (its frame and a margin for its shadow) differ."""
        x, y, scale = app.client_origin()
        shot = app.screenshot()
        box = next(v for v in self.sway.views() if v["pid"] == box_pid)
        rect, _, _ = self.sway.output(app.output)
        margin = 8
        left = round((box["rect"]["x"] - rect["x"]) * scale) - x - margin
        top = round((box["deco_rect"]["y"] if box["deco_rect"]["height"] else box["rect"]["y"]) * scale) - y - margin
        top = min(top, round((box["rect"]["y"] - rect["y"]) * scale) - y - margin)
        right = round((box["rect"]["x"] - rect["x"] + box["rect"]["width"]) * scale) - x + margin
        bottom = round((box["rect"]["y"] - rect["y"] + box["rect"]["height"]) * scale) - y + margin
        differs = (shot != expected).any(axis=2)
        differs[max(0, top):max(0, bottom), max(0, left):max(0, right)] = False
        return int(differs.sum())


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


    def test_output_scale_changed(self):
        # The output the window is on changes its scale by one: the window takes the new factor, exactly.
        app = self.start()
        goat_in = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.play(app, [("goat into the boat", "2", goat_in, False)], self.sway.press_chord)
        self.scale += 1
        self.sway.msg("output", "HEADLESS-1", "scale", str(self.scale))
        # sway keeps the window where it was in logical units, partly off the smaller layout: it is brought back.
        self.sway.msg(f"[pid={app.proc.pid}]", "move", "position", "center")
        self.composer = Composer(ARGS.resources, self.scale)
        app.client_size = self.composer.size
        self.expect(app, goat_in, "the goat in the boat at the output's new scale")


class LoweredTest(WaylandCase):
    def test_factor_lowered_to_fit(self):
        # At scale 3 a 1920 x 1080 output has no room for the window at 3 (1899 x 1434): it is drawn at 2, exactly.
        self.sway.close()
        self.sway = Sway(ARGS.vinput, 1920, 1080, 3)
        self.addCleanup(self.sway.close)
        self.scale = 2
        self.composer = Composer(ARGS.resources, 2)
        app = WaylandApp(self.sway, [ARGS.zarno], self.composer.size)
        self.addCleanup(app.close)
        # sway centres the window, too tall for its title bar above it, on half a logical unit, and draws it a
        # unit above where its tree says: the first picture is looked for at both.
        expected = self.composer.client(START)
        deadline = time.monotonic() + CROSSING
        while not any(np.array_equal(self.nudged(app, dy), expected) for dy in (0, -1)):
            self.assertLess(time.monotonic(), deadline, "no exact first picture at 2")
            time.sleep(0.1)
        self.expect(app, START, "first picture")
        goat_in = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.play(app, [("goat into the boat", ZONES.point("PravyKozaImg"), goat_in, False)],
                  lambda point: self.click(app, point))


    @staticmethod
    def nudged(app, dy):
        app.nudge = (0, dy)
        return app.screenshot()


class OrcaTest(WaylandCase):
    """The window on Wayland read by the real Orca (tests/orca/session.py), as on X11: the accessibility bus is
    D-Bus, not the window system."""

    def test_focus_a_move_and_where_am_i_said(self):
        # tests/orca by its path: a package named orca would be taken for the screen reader's own.
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "orca"))
        from session import Desktop  # noqa: E402
        from test_orca import PICTURE, START_STATE, messages  # noqa: E402
        server = XServer("1024x768x24")  # Orca's own display
        self.addCleanup(server.close)
        desktop = Desktop(server.name, wayland=self.sway.env)
        self.addCleanup(desktop.close)
        desktop.env["LANG"] = desktop.env["LC_ALL"] = "C.UTF-8"

        def wait_heard(wanted, timeout=60.0):
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                heard = messages(desktop.speech.texts())
                if any(wanted in m for m in heard):
                    return heard
                time.sleep(0.05)
            self.fail(f"never heard {wanted!r}; heard {messages(desktop.speech.texts())!r}; Orca's log ends "
                      f"{desktop.orca.log()[-15:]!r}")

        desktop.start_orca()
        wait_heard("Screen reader on.")
        app = WaylandApp(self.sway, [ARGS.zarno], self.composer.size, env=desktop.env)
        self.addCleanup(app.close)
        self.expect(app, START, "first picture")
        heard = wait_heard(PICTURE, timeout=20.0)
        self.assertTrue(any(m.startswith("ZARNO") for m in heard), f"heard {heard!r}")
        # Where-am-I (the keypad's Enter) is Orca's: it reads the state, and the boat stays.
        time.sleep(1.0)
        since = len(messages(desktop.speech.texts()))
        self.sway.press_chord("KP_Enter")
        wait_heard(PICTURE + " image " + START_STATE, timeout=20.0)
        self.expect_still(app, START, "KP_Enter is Orca's: no crossing")
        self.assertFalse([m for m in messages(desktop.speech.texts())[since:] if m.startswith("notification")])
        self.sway.press_chord("2")
        self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "2: the goat into the boat")
        heard = wait_heard("notification Koza je v loďke.", timeout=20.0)
        self.assertEqual(sum(m == "notification Koza je v loďke." for m in heard), 1, f"heard {heard!r}")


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


class FillTest(PictureCase, unittest.TestCase):
    """At a fractional scale the picture, drawn at its whole factor, fills the window: the compositor scales it."""
    shots = "zarno-wayland"
    # The output's scale and the factor the game draws at there (the whole number nearest, a half rounding down).
    SCALES = (("1.25", 1), ("1.5", 1), ("1.75", 2), ("2.5", 2))
    TOLERANCE = 12  # the mean difference, in levels, of a shot from the picture scaled as the compositor scales it

    def region(self, sway, app, scale, picture):
        """The window's client area in the output's pixels, as an array, and its corner in the layout. sway places
        a window on a fraction of a pixel and rounds it one way or the other: the area is the one of the pixels
        around that matches `picture` best."""
        ox, oy = app.client_logical()
        x0, y0 = round(ox * scale), round(oy * scale)
        # A client area of a fractional number of pixels (949.5 at 1.5) covers the whole ones.
        w, h = int(CLIENT_W * scale), int(CLIENT_H * scale)
        whole = sway.screenshot().astype(int)
        expected = self.scaled(picture, (h, w))
        shots = [whole[y0 + dy:y0 + dy + h, x0 + dx:x0 + dx + w] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
        return min(shots, key=lambda shot: np.abs(shot - expected).mean()), (ox, oy)

    @staticmethod
    def scaled(picture, shape):
        return np.asarray(Image.fromarray(np.asarray(picture, dtype=np.uint8)).resize(
            (shape[1], shape[0]), Image.BILINEAR)).astype(int)

    def test_picture_fills_the_window(self):
        for scale, factor in self.SCALES:
            with self.subTest(scale=scale):
                sway = Sway(ARGS.vinput, *OUTPUT, scale)
                self.addCleanup(sway.close)
                app = WaylandApp(sway, [ARGS.zarno], (CLIENT_W, CLIENT_H))
                self.addCleanup(app.close)
                composer = Composer(ARGS.resources, factor)
                view = app.refresh()
                self.assertEqual((view["window_rect"]["width"], view["window_rect"]["height"]), (CLIENT_W, CLIENT_H))
                start = composer.client(START)
                goat_in = composer.client(START.copy(right={"vlk", "kapusta"}, cargo="koza"))
                deadline = time.monotonic() + CROSSING
                while True:
                    shot, (ox, oy) = self.region(sway, app, float(scale), start)
                    expected = self.scaled(start, shot.shape)
                    if np.abs(shot - expected).mean() < self.TOLERANCE or time.monotonic() > deadline:
                        break
                    time.sleep(0.1)
                self.keep(shot.astype(np.uint8), f"first picture at {scale}")
                self.assertLess(np.abs(shot - expected).mean(), self.TOLERANCE, f"not the first picture at {scale}")
                # No band of another colour at any edge: each edge row and column is the picture's.
                for edge, got, want in (("top", shot[0], expected[0]), ("bottom", shot[-1], expected[-1]),
                                        ("left", shot[:, 0], expected[:, 0]), ("right", shot[:, -1], expected[:, -1])):
                    self.assertLess(np.abs(got - want).mean(), 2 * self.TOLERANCE, f"a band at the {edge} at {scale}")
                for corner in ((0, 0), (0, -1), (-1, 0), (-1, -1)):
                    self.assertLess(np.abs(shot[corner] - np.asarray(start, dtype=int)[corner]).max(), 48,
                                    f"the corner {corner} is not the picture's at {scale}")
                # A click on the goat where it shows loads it.
                gx, gy = ZONES.point("PravyKozaImg")
                sway.move_to(ox + gx + 0.5, oy + gy + 0.5)
                sway.button(True)
                sway.button(False)
                sway.park()
                deadline = time.monotonic() + CROSSING
                while True:
                    shot, _ = self.region(sway, app, float(scale), goat_in)
                    loaded = np.abs(shot - self.scaled(goat_in, shot.shape)).mean()
                    if loaded < self.TOLERANCE or time.monotonic() > deadline:
                        break
                    time.sleep(0.1)
                self.keep(shot.astype(np.uint8), f"goat loaded at {scale}")
                self.assertLess(loaded, self.TOLERANCE, f"the goat is not in the boat at {scale}")
                app.close()
                sway.close()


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
        server = XServer()
        self.addCleanup(server.close)
        self.play_on_x11(server, "X11", dead_socket=True)

    def play_on_x11(self, server, where, dead_socket=False):
        """The game on the X server `server`, with a runtime folder of its own (holding a Wayland socket that
        leads nowhere where `dead_socket`): its first picture and a winning game by clicks."""
        runtime = tempfile.mkdtemp(prefix="zarno-wayland-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        if dead_socket:
            open(os.path.join(runtime, "wayland-0"), "w").close()
        app = App(server, [ARGS.zarno], "ZARNO", (CLIENT_W, CLIENT_H), env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        self.addCleanup(app.close)
        self.expect(app, START, f"first picture on {where}")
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
        self.play_on_x11(server, "Xwayland")

    def test_no_gl_driver(self):
        # No GL driver: the game's Wayland window needs none, and plays on Wayland.
        sway = Sway(ARGS.vinput, 1280, 1024, 1)
        self.addCleanup(sway.close)
        app = WaylandApp(sway, ["env", "LIBGL_DRIVERS_PATH=/nonexistent", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent",
                                "LIBGL_ALWAYS_SOFTWARE=0", ARGS.zarno], (CLIENT_W, CLIENT_H))
        self.addCleanup(app.close)
        self.assertEqual(app.view["shell"], "xdg_shell", "the game is not a Wayland client")
        self.expect(app, START, "first picture on Wayland without GL")
        app.click(*ZONES.point("PravyKozaImg"))
        self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "goat into the boat without GL")

    def test_missing_globals(self):
        # A compositor that lacks what the window needs: the game is on X11 inside it, and plays.
        for missing in ("xdg_wm_base", "wl_shm"):
            with self.subTest(missing=missing):
                sway, server = self.xwayland()
                # App keeps a program off Wayland: the game is given the compositor's display through env.
                app = App(server, ["env", *(f"{k}={v}" for k, v in sway.env.items()),
                                   f"LD_PRELOAD={ARGS.hide_globals}", f"ZARNO_TEST_HIDE_GLOBALS={missing}", ARGS.zarno],
                          "ZARNO", (CLIENT_W, CLIENT_H))
                self.addCleanup(app.close)
                self.expect(app, START, f"first picture on X11 without {missing}")
                self.assertEqual([v for v in sway.views() if v["pid"] == app.pid], [],
                                 f"a Wayland window without {missing}")
                app.click(*ZONES.point("PravyKozaImg"))
                self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), f"goat into the boat without {missing}")
                app.close()

    def test_window_refused(self):
        # A compositor that has what the window needs but refuses the window
        # before it shows (no seat, an error of its shell, a role refused, a
        # buffer refused or none made, its first picture refused, in its frame or in libdecor's): the
        # Wayland connection closed, the game is on X11 inside it, and plays.
        faults = (
            ("no seat", {"ZARNO_TEST_HIDE_GLOBALS": "wl_seat"}),
            ("xdg_wm_base's error", {"ZARNO_TEST_REFUSE": "xdg_surface"}),
            ("the toplevel role refused", {"ZARNO_TEST_REFUSE": "xdg_toplevel"}),
            ("the shared memory refused", {"ZARNO_TEST_REFUSE": "wl_buffer"}),
            ("no shared memory made", {"ZARNO_TEST_REFUSE": "memfd"}),
            ("the first picture refused", {"ZARNO_TEST_REFUSE": "wl_callback"}),
            ("the role refused in libdecor's frame",
             {"ZARNO_TEST_HIDE_GLOBALS": "zxdg_decoration_manager_v1", "ZARNO_TEST_REFUSE": "xdg_toplevel"}),
        )
        for fault, env in faults:
            with self.subTest(fault=fault):
                sway, server = self.xwayland()
                app = App(server, ["env", *(f"{k}={v}" for k, v in sway.env.items()), f"LD_PRELOAD={ARGS.hide_globals}",
                                   *(f"{k}={v}" for k, v in env.items()), ARGS.zarno],
                          "ZARNO", (CLIENT_W, CLIENT_H))
                self.addCleanup(app.close)
                self.expect(app, START, f"first picture on X11 with {fault}")
                self.assertEqual([v for v in sway.views() if v["pid"] == app.pid], [], f"a Wayland window with {fault}")
                self.assertEqual(sway.connections(app.pid), 0, f"the Wayland connection left open with {fault}")
                app.click(*ZONES.point("PravyKozaImg"))
                self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), f"goat into the boat with {fault}")
                # A SIGTERM ends it as its close box does: at once, and cleanly (under ASan: nothing leaked).
                self.assertEqual(app.stop(), 0, f"the game's end with {fault}: {app.stderr_text()}")
                app.close()


class DecorationTest(PictureCase, unittest.TestCase):
    shots = "zarno-wayland"
    poll = 0.05

    def test_libdecor_frame(self):
        # A compositor that draws no title bar (no xdg-decoration, as GNOME's): libdecor's frame, and the game plays.
        sway = Sway(ARGS.vinput, 1280, 1024, 1)
        self.addCleanup(sway.close)
        app = WaylandApp(sway, ["env", f"LD_PRELOAD={ARGS.hide_globals}",
                                "ZARNO_TEST_HIDE_GLOBALS=zxdg_decoration_manager_v1", ARGS.zarno], (CLIENT_W, CLIENT_H))
        self.addCleanup(app.close)
        self.assertEqual((app.view["name"], app.view["app_id"]), ("ZARNO", "zarno"))
        # The window's geometry is the client area and libdecor's title bar above it.
        width, height = app.view["window_rect"]["width"], app.view["window_rect"]["height"]
        self.assertEqual(width, CLIENT_W)
        self.assertGreater(height, CLIENT_H + 10, "no title bar above the client area")
        app.nudge = (0, height - CLIENT_H)
        looks = Looks(app.screenshot, Composer(ARGS.resources))
        self.expect_on(looks, START, "first picture in libdecor's frame", CROSSING)
        # The title bar is drawn: its pixels are neither the picture's nor the output's background alone.
        x, y, _ = app.client_origin()
        title = sway.screenshot()[y - (height - CLIENT_H):y, x:x + CLIENT_W].reshape(-1, 3)
        self.assertGreater(len(np.unique(title, axis=0)), 2, "the title bar is blank")
        self.keep(sway.screenshot(), "libdecor frame")
        # sway gives the pointer that jumps onto the window to the frame's surface first: it comes from beside.
        ox, oy = app.client_logical()
        gx, gy = ZONES.point("PravyKozaImg")
        sway.move_to(ox + gx - 1, oy + gy)
        time.sleep(0.1)
        app.click(gx, gy)
        self.expect_on(looks, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "goat into the boat in libdecor's frame",
                       CROSSING)

    def test_factor_lowered_for_the_title_bar(self):
        # At scale 3 an output of 1920 x 1470 holds the client area at 3 (1899 x 1434) but not with libdecor's
        # title bar above it: the window is at 2, whole on the output with its title bar.
        sway = Sway(ARGS.vinput, 1920, 1470, 3)
        self.addCleanup(sway.close)
        composer = Composer(ARGS.resources, 2)
        app = WaylandApp(sway, ["env", f"LD_PRELOAD={ARGS.hide_globals}",
                                "ZARNO_TEST_HIDE_GLOBALS=zxdg_decoration_manager_v1", ARGS.zarno], composer.size)
        self.addCleanup(app.close)
        rect, _, _ = sway.output()
        window = app.view["window_rect"]
        self.assertEqual(window["width"], -(-CLIENT_W * 2 // 3), "the window is not at 2")
        self.assertGreater(window["height"], -(-CLIENT_H * 2 // 3) + 5, "no title bar above the client area")
        self.assertLessEqual(window["height"], rect["height"], "the window with its title bar is taller than the output")
        # The picture is the one painted at 2.
        app.nudge = (0, window["height"] - -(-CLIENT_H * 2 // 3))
        self.expect_on(Looks(app.screenshot, composer), START, "first picture at 2 in libdecor's frame", CROSSING)


def main():
    parser = cli.game_parser(__doc__)
    parser.add_argument("--vinput", required=True)
    parser.add_argument("--hide-globals", dest="hide_globals", required=True)
    parser.add_argument("--scale", type=int, default=1)
    cli.run(parser, ARGS)


if __name__ == "__main__":
    main()
