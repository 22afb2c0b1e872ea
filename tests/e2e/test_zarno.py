#!/usr/bin/python3
"""End-to-end tests of the game's real window on a private X server.

Each test starts its own Xvfb (no window manager) and its own game, clicks at
client coordinates and compares screenshots of the client area exactly with the
picture composed from the committed BMPs for the state the game should be in.

Usage: test_zarno.py --zarno PATH --zarno-novlk PATH --resources DIR [unittest names...]
"""

import argparse
import os
import signal
import sys
import tempfile
import time
import unittest

import numpy as np
from Xlib import X
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compose import CLIENT_H, CLIENT_W, Composer, State, differences, red_pixels  # noqa: E402
from xdriver import App, XServer, wakeups  # noqa: E402

ARGS = argparse.Namespace(zarno=None, zarno_novlk=None, resources=None)

SIZE = (CLIENT_W, CLIENT_H)
CLICK_GAP = 0.6        # separate clicks near one point further apart than a double click
CROSSING = 6.0         # the longest wait for a crossing (it takes about 1.5 s)
STILL = 2.0            # how long a picture must stay unchanged when a click should do nothing

# Client points inside the zones of the window.
PRAVY_VLK = (380, 170)
PRAVY_KOZA = (470, 180)
PRAVY_KAP = (440, 230)
PRAVY_CHOD = (440, 280)
LAVY_CHOD = (220, 240)
LAVY_KOZA = (250, 320)
LAVY_VLK = (140, 320)
ZNOVU_CORNER = (564, 442)

START = State()


def winning_game():
    """The clicks of a won game, each with what it does and the state after it, then clicks after the end."""
    s = START
    steps = []

    def step(what, point, still=False, **changes):
        nonlocal s
        s = s.copy(**changes)
        steps.append((what, point, s, still))

    step("goat into the boat", PRAVY_KOZA, right={"vlk", "kapusta"}, cargo="koza")
    step("goat across", PRAVY_CHOD, boat="left", left={"koza"}, cargo=None)
    step("back empty", LAVY_CHOD, boat="right")
    step("wolf into the boat", PRAVY_VLK, right={"kapusta"}, cargo="vlk")
    step("wolf across", PRAVY_CHOD, boat="left", left={"koza", "vlk"}, cargo=None)
    step("goat into the boat on the left", LAVY_KOZA, left={"vlk"}, cargo="koza")
    step("goat back", LAVY_CHOD, boat="right", right={"kapusta", "koza"}, cargo=None)
    step("cabbage into the boat", PRAVY_KAP, right={"koza"}, cargo="kapusta")
    step("cabbage across", PRAVY_CHOD, boat="left", left={"vlk", "kapusta"}, cargo=None)
    step("back empty again", LAVY_CHOD, boat="right")
    step("goat into the boat again", PRAVY_KOZA, right=set(), cargo="koza")
    step("goat across: success", PRAVY_CHOD, boat="left", left={"vlk", "koza", "kapusta"}, cargo=None,
         message=True)
    # The game is over: nothing answers any more but the restart picture.
    step("ferryman after the end", LAVY_CHOD, still=True)
    step("goat after the end", LAVY_KOZA, still=True)
    step("wolf after the end", LAVY_VLK, still=True)
    return steps


class GameCase(unittest.TestCase):
    screen = "1280x1024x24"
    server_args = ()

    def setUp(self):
        self.server = XServer(self.screen, self.server_args)
        self.addCleanup(self.server.close)
        self.composer = Composer(ARGS.resources)
        self.band = self.composer.band_mask()
        self.last_click = 0.0

    def start(self, exe=None, **kwargs):
        app = App(self.server, [exe or ARGS.zarno], "ZARNO", SIZE, **kwargs)
        self.addCleanup(app.close)
        return app

    def click(self, app, point):
        wait = self.last_click + CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        app.click(*point)
        self.last_click = time.monotonic()

    def keep(self, picture, what):
        path = os.path.join(tempfile.gettempdir(), f"zarno-e2e-{self.id().split('.')[-1]}-{what}.png".replace(" ", "_"))
        Image.fromarray(picture).save(path)
        return path

    def expect(self, app, state, what, timeout=CROSSING):
        """Waits until the client area shows `state`; fails naming the step and what differs."""
        expected = self.composer.client(state)
        picture, ok = app.wait_picture(lambda p: not differences(p, expected, state.message, self.band), timeout)
        if not ok:
            self.fail(f"{what}: {differences(picture, expected, state.message, self.band)} "
                      f"(screenshot {self.keep(picture, what)})")
        return picture

    def expect_still(self, app, state, what, duration=STILL):
        """The client area shows `state` and goes on showing it for `duration` seconds."""
        self.expect(app, state, what)
        expected = self.composer.client(state)
        end = time.monotonic() + duration
        while time.monotonic() < end:
            picture = app.screenshot()
            wrong = differences(picture, expected, state.message, self.band)
            if wrong:
                self.fail(f"{what}: the picture changed: {wrong} (screenshot {self.keep(picture, what)})")
            time.sleep(0.1)

    def play(self, app, steps):
        """Clicks each step's point and checks the picture of each step's state."""
        for what, point, state, still in steps:
            self.click(app, point)
            if still:
                self.expect_still(app, state, what)
            else:
                self.expect(app, state, what)


class WindowTest(GameCase):
    def test_settings(self):
        app = self.start()
        window = app.window
        self.assertEqual(self.server.window_name(window), "ZARNO")
        wm_name = window.get_wm_name()
        self.assertEqual(wm_name if isinstance(wm_name, str) else wm_name.decode(), "ZARNO")
        geometry = window.get_geometry()
        self.assertEqual((geometry.width, geometry.height), SIZE)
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

        # The icon: the boat picture pixel for pixel, nothing transparent.
        icon = window.get_full_property(self.server.atom("_NET_WM_ICON"), X.AnyPropertyType)
        self.assertIsNotNone(icon, "no _NET_WM_ICON")
        values = np.array(icon.value, dtype=np.uint64)
        self.assertEqual((int(values[0]), int(values[1])), (91, 90))
        self.assertEqual(len(values), 2 + 91 * 90)
        boat = self.composer.picture("lodka").astype(np.uint64)
        argb = (0xFF << 24) | (boat[:, :, 0] << 16) | (boat[:, :, 1] << 8) | boat[:, :, 2]
        mismatched = np.count_nonzero(values[2:].reshape(90, 91) != argb)
        self.assertEqual(mismatched, 0, f"{mismatched} icon pixels differ from the boat picture")

    def test_centred_on_any_screen(self):
        # left = max(0, (desktop width - window width) / 2), top likewise.
        for screen, position in [("1280x1024x24", (323, 273)), ("1024x768x24", (195, 145)),
                                 ("640x480x24", (3, 1)), ("600x400x24", (0, 0))]:
            with self.subTest(screen=screen), XServer(screen) as server:
                with App(server, [ARGS.zarno], "ZARNO", SIZE) as app:
                    self.assertEqual(server.position(app.window), position)

    def test_ending(self):
        def close_box(app):
            app.close_window()

        def sigterm(app):
            os.kill(app.pid, signal.SIGTERM)

        for how in (close_box, sigterm):
            with self.subTest(how=how.__name__):
                app = self.start()
                self.expect(app, START, "first picture")
                how(app)
                self.assertEqual(app.proc.wait(timeout=5), 0, app.stderr_text())
                self.assertEqual(app.stderr_text(), "")


class PictureTest(GameCase):
    def test_first_picture(self):
        app = self.start()
        self.expect(app, START, "first picture", timeout=2.0)


class GameTest(GameCase):
    def test_winning_game(self):
        app = self.start()
        self.expect(app, START, "first picture")
        self.play(app, winning_game())

    def test_eating_ends_the_game(self):
        app = self.start()
        self.expect(app, START, "first picture")
        self.click(app, PRAVY_VLK)
        self.expect(app, START.copy(right={"koza", "kapusta"}, cargo="vlk"), "wolf into the boat")
        self.click(app, PRAVY_CHOD)

        # Early in the crossing, with the boat still on the water, the cabbage
        # is gone from the right bank and the message is written.
        bank = (slice(119, 222), slice(339, 520))  # the right bank's pieces, above the boat's way
        eaten = self.composer.client(START.copy(right={"koza"}, boat=None))[bank]
        arrived = self.composer.client(START.copy(right={"koza"}, left={"vlk"}, boat="left", message=True))

        def eaten_on_the_way(picture):
            return (np.array_equal(picture[bank], eaten) and red_pixels(picture, self.band) > 0
                    and bool(differences(picture, arrived, True, self.band)))
        picture, ok = app.wait_picture(eaten_on_the_way, timeout=1.4, interval=0.01)
        self.assertTrue(ok, f"the cabbage was not eaten during the crossing (screenshot {self.keep(picture, 'eaten')})")

        over = START.copy(right={"koza"}, left={"vlk"}, boat="left", cargo=None, message=True)
        self.expect(app, over, "wolf across, goat ate the cabbage")
        self.play(app, [("ferryman after the end", LAVY_CHOD, over, True),
                        ("restart after the end", ZNOVU_CORNER, START, False)])

    def test_restart(self):
        app = self.start()
        self.expect(app, START, "first picture")
        moved = START.copy(right={"vlk", "kapusta"}, left={"koza"}, boat="left")
        # The whole 66 x 33 rectangle is the restart button, white corners included.
        for point in [ZNOVU_CORNER, (629, 442), (564, 474), (629, 474), (597, 458)]:
            with self.subTest(point=point):
                self.play(app, [("goat into the boat", PRAVY_KOZA, START.copy(right={"vlk", "kapusta"}, cargo="koza"), False),
                                ("goat across", PRAVY_CHOD, moved, False),
                                (f"restart at {point}", point, START, False)])


class ClickTest(GameCase):
    def test_overlapping_zones(self):
        app = self.start()
        self.expect(app, START, "first picture")
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        cabbage = START.copy(right={"vlk", "koza"}, cargo="kapusta")
        wolf = START.copy(right={"koza", "kapusta"}, cargo="vlk")
        goat_left = START.copy(right={"vlk", "kapusta"}, left={"koza"}, boat="left")
        self.play(app, [
            ("goat into the boat", PRAVY_KOZA, goat, False),
            # The right cargo place lies over the cabbage's zone.
            ("(400,230) unloads", (400, 230), START, True),
            # The cabbage's zone reaches over the ferryman's hat, and does not cross.
            ("hat loads the cabbage", (430, 238), cabbage, True),
            # The right cargo place lies over the ferryman's left column.
            ("(416,260) unloads", (416, 260), START, True),
            # The wolf's zone lies over the goat's left column.
            ("(430,180) loads the wolf", (430, 180), wolf, False),
            ("unload the wolf", (400, 230), START, False),
            ("goat into the boat again", PRAVY_KOZA, goat, False),
            ("goat across", PRAVY_CHOD, goat_left, False),
            # The goat's zone lies over the wolf's right column on the left bank.
            ("(194,320) loads the goat", (194, 320), goat_left.copy(left=set(), cargo="koza"), False),
            # The left cargo place lies over the ferryman's left column: it unloads, and does not cross.
            ("(192,230) unloads", (192, 230), goat_left, True),
        ])

    def test_press_and_release_in_different_zones(self):
        app = self.start()
        self.expect(app, START, "first picture")
        for press, release in [(PRAVY_KOZA, PRAVY_VLK), (PRAVY_KOZA, (600, 100)), ((600, 100), PRAVY_KOZA),
                               (PRAVY_CHOD, (400, 230))]:
            with self.subTest(press=press, release=release):
                time.sleep(CLICK_GAP)
                app.press(*press)
                time.sleep(0.05)
                app.release(*release)
                self.expect_still(app, START, f"press {press} release {release}")
        # A press and release at two points of one zone are a click.
        time.sleep(CLICK_GAP)
        app.press(*PRAVY_KOZA)
        app.release(505, 215)
        self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "press and release in the goat's zone")

    def fast_double_click(self, app, first, second):
        time.sleep(CLICK_GAP)
        app.click(*first)
        time.sleep(0.05)
        app.click(*second)
        self.last_click = time.monotonic()

    def test_double_click_on_ferryman_crosses_once(self):
        app = self.start()
        self.expect(app, START, "first picture")
        self.fast_double_click(app, PRAVY_CHOD, PRAVY_CHOD)
        self.expect(app, START.copy(boat="left"), "one crossing")
        self.expect_still(app, START.copy(boat="left"), "no second crossing")

    def test_second_press_of_double_click_does_not_count(self):
        # (400,224) is the right cargo place, (400,223) the cabbage's zone just
        # above it: the second press of a double click there must not load the cabbage.
        app = self.start()
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.play(app, [("goat into the boat", PRAVY_KOZA, goat, False)])
        self.fast_double_click(app, (400, 224), (400, 223))
        self.expect_still(app, START, "double click: unloaded, and no cabbage loaded")
        # The same two clicks apart are two clicks.
        self.play(app, [("goat into the boat again", PRAVY_KOZA, goat, False),
                        ("unload", (400, 224), START, False),
                        ("load the cabbage", (400, 223), START.copy(right={"vlk", "koza"}, cargo="kapusta"), False)])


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
        # Without core fonts SDL cannot show the box: the text goes to standard error.
        self.server.close()
        self.server = XServer(self.screen, ("-fp", "built-ins"))
        self.addCleanup(self.server.close)
        app = self.start(ARGS.zarno_novlk)
        line = "Zarno: Resource vlk not found.\n"
        deadline = time.monotonic() + 5
        while app.stderr_text() != line and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(app.stderr_text(), line)
        time.sleep(0.3)
        app.click(*PRAVY_KOZA)
        deadline = time.monotonic() + 5
        while app.stderr_text() != line * 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(app.stderr_text(), line * 2)
        self.assertTrue(app.alive())
        self.assertEqual(app.stop(), 0)




class DenseTest(GameCase):
    """The window on a dense screen: Xft.dpi in the server's resources chooses the factor."""
    screen = "2560x1600x24"

    def start_at(self, dpi, factor, screen=None):
        if screen:
            self.server.close()
            self.server = XServer(screen)
            self.addCleanup(self.server.close)
        self.server.set_resources(f"Xft.dpi:\t{dpi}\n")
        self.composer = Composer(ARGS.resources, factor)
        self.band = self.composer.band_mask()
        app = App(self.server, [ARGS.zarno], "ZARNO", self.composer.size)
        self.addCleanup(app.close)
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
        # room for 1899 x 1434, and 2 where it has not.
        for dpi, screen, factor in [(144, None, 1), (288, None, 3), (288, "1920x1200x24", 2)]:
            with self.subTest(dpi=dpi, screen=screen):
                app = self.start_at(dpi, factor, screen)
                self.expect(app, START, f"first picture at {dpi} dpi")
                # The icon is shown larger with the window: the boat, each pixel a factor x factor block.
                icon = app.window.get_full_property(self.server.atom("_NET_WM_ICON"), X.AnyPropertyType)
                values = np.array(icon.value, dtype=np.uint64)
                self.assertEqual((int(values[0]), int(values[1])), (91 * factor, 90 * factor))
                boat = Composer(ARGS.resources).picture("lodka").astype(np.uint64)
                boat = boat.repeat(factor, axis=0).repeat(factor, axis=1)
                argb = (0xFF << 24) | (boat[:, :, 0] << 16) | (boat[:, :, 1] << 8) | boat[:, :, 2]
                self.assertTrue(np.array_equal(values[2:].reshape(90 * factor, 91 * factor), argb))
                self.click(app, self.composer.at(PRAVY_KOZA))
                self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), f"goat in at {dpi} dpi")
                app.close()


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zarno", required=True)
    parser.add_argument("--zarno-novlk", required=True)
    parser.add_argument("--resources", required=True)
    args, rest = parser.parse_known_args()
    ARGS.zarno, ARGS.zarno_novlk, ARGS.resources = args.zarno, args.zarno_novlk, args.resources
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
