#!/usr/bin/python3
"""Tests of the game's page in a real headless Chromium.

Each test starts a static server on 127.0.0.1 that serves the built site
under a subpath, and its own Chromium; it plays through the page's own input
(mouse, touch, keys) and compares the canvas, read back from the page,
exactly with the picture composed from the committed BMPs, as the end-to-end
tests of the desktop window do.

Usage: test_web.py --site DIR --site-novlk DIR --resources DIR [unittest names...]
"""

import argparse
import glob
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

import numpy as np

from chromium import Browser, StaticServer
from harness.compose import CLIENT_H, CLIENT_W, Composer, State, red_pixels
from harness.games import HELP, eating, said, winning_game_by_clicks
from harness.zones import Zones
from harness import waits
from harness.looks import Looks, PictureCase
from harness.oracle import HELP_TOUCH, KEYS, chord

ARGS = argparse.Namespace(site=None, site_novlk=None, resources=None)
SUBPATH = "/hry/zarno/"      # the page works from any subpath of any static server
CROSSING = 6.0               # the longest wait for a crossing (it takes 1.5 s)
STILL = 1.0                  # how long a picture must stay unchanged when a click should do nothing
CLICK_GAP = 0.6              # clicks near one point further apart than a double click
START = State()
BAR = 44                     # the CSS height of the bar of commands under the picture
# What the live region says of the state at the start of a game.
START_SAID = ("Nová hra. Loďka je pri pravom brehu. Na ľavom brehu: nikto. "
              "Na pravom brehu: vlk, koza, kapusta.")
# What the live region says at the end of a won game and of the goat's eating the cabbage.
WON_SAID = said("winning game by clicks")
CABBAGE_EATEN = "the goat eats the cabbage"
# The modifier keys by their X names, as the browser's input takes them.
MODIFIERS = {"Alt_L": 1, "Control_L": 2, "Shift_L": 8}


class PageCase(PictureCase, unittest.TestCase):
    shots = "zarno-web"
    viewport = (1024, 768)
    scale = 1          # the device pixel ratio
    factor = 1         # the factor the expected pictures are composed at
    touch = False
    site = None
    browser_type = Browser  # chromium.Browser, or firefox.Browser with the same page interface
    dark = False       # the system's dark scheme

    @classmethod
    def setUpClass(cls):
        # A client point in each click zone, clear of the others, where the window definition puts them.
        cls.layout = Zones(resources=ARGS.resources)
        cls.zones = {z.name: cls.layout.point(z.name) for z in cls.layout.clicks()}

    def setUp(self):
        self.server = StaticServer({SUBPATH: self.site or ARGS.site})
        self.addCleanup(self.server.close)
        self.browser = self.browser_type(dark=self.dark)
        self.addCleanup(self.browser.close)
        self.compose_at(self.factor)
        self.last_click = 0.0

    def compose_at(self, factor):
        self.composer = Composer(ARGS.resources, factor)
        self.band = self.composer.band_mask()

    def dense_requests(self):
        """The pictures for dense screens the page asked for, by file name."""
        return sorted(os.path.basename(p.split("?", 1)[0]) for p in self.server.requests if "@" in p)

    def open(self, shown=True, loaded=True):
        page = self.browser.page(*self.viewport, scale=self.scale, touch=self.touch)
        page.navigate(self.server.url(SUBPATH), loaded)
        if shown:
            self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"),
                            f"the picture never showed: {page.console_errors}")
        self.page = page
        return page

    # --- input at client points

    def at(self, point):
        """The viewport point (CSS pixels) over the middle of client pixel `point`."""
        box = self.page.canvas_box()
        return (box["left"] + (point[0] + 0.5) * box["width"] / CLIENT_W,
                box["top"] + (point[1] + 0.5) * box["height"] / CLIENT_H)

    def press(self, point, count=1):
        self.page.mouse("mousePressed", *self.at(point), click_count=count)

    def release(self, point, count=1):
        self.page.mouse("mouseReleased", *self.at(point), click_count=count)

    def click(self, point):
        if isinstance(point, str):
            point = self.zones[point]
        wait = self.last_click + CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        if self.touch:
            self.page.touch("touchStart", [self.at(point)])
            self.page.touch("touchEnd", [])
        else:
            self.press(point)
            self.release(point)
        self.last_click = time.monotonic()

    # --- pictures

    def looks(self):
        """The page's canvas against the pictures of the case's composer."""
        return Looks(self.page.canvas_pixels, self.composer, self.page.activity)

    def expect(self, state, what, timeout=CROSSING):
        return self.expect_on(self.looks(), state, what, timeout)

    def expect_still(self, state, what, duration=STILL):
        self.expect_still_on(self.looks(), state, what, CROSSING, duration)

    def play(self, steps):
        Looks.play(steps, self.click, self.expect, self.expect_still)

    def keys(self, steps):
        Looks.play(steps, self.press_key, self.expect, self.expect_still)

    def winning_steps(self):
        """The clicks of a whole winning game, each with the state it leads to."""
        return winning_game_by_clicks(START)

    def press_key(self, name, repeat=False):
        """The key of that X name, with the modifier keys its name joins to it ("Control_L+z")."""
        held, name = chord(name)
        key, code, key_code, text = KEYS[name].key, KEYS[name].code, KEYS[name].vk, KEYS[name].text
        modifiers = sum(MODIFIERS[m] for m in held)
        if modifiers & (MODIFIERS["Control_L"] | MODIFIERS["Alt_L"]):
            text = None  # a key held with Ctrl or Alt writes nothing
        if modifiers & MODIFIERS["Shift_L"]:
            key = key.upper()
        self.page.key(key, code, key_code, text, repeat, modifiers)

    def dialog(self):
        """The message dialog: open, its kind, title and text."""
        return self.page.evaluate("""(() => {
            const d = document.getElementById('zarno-message');
            const sign = [...d.querySelectorAll('.sign')].filter(s => getComputedStyle(s).display !== 'none');
            return [d.open, sign.map(s => s.getAttribute('aria-label')),
                    document.getElementById('zarno-message-title').textContent,
                    document.getElementById('zarno-message-text').textContent];
        })()""")

    def said(self):
        return self.page.evaluate("document.getElementById('zarno-said').textContent")

    def expect_said(self, text, timeout=CROSSING):
        """The live region comes to say `text` (an end is said once the boat is in); past `timeout` seconds
        while the page is busy (harness.waits)."""
        waits.until(self.said, lambda said: said == text, self.page.activity, least=timeout)
        self.assertEqual(self.said(), text)


class PageTest(PageCase):
    def test_first_picture_and_the_page(self):
        page = self.open()
        self.expect(START, "first picture", timeout=1.0)
        self.assertEqual(page.evaluate("document.title"), "ZARNO")
        # Centred with the bar under it, on whole pixels, at 1:1.
        box = page.canvas_box()
        self.assertEqual((box["width"], box["height"], box["pixelsW"], box["pixelsH"]), (633, 478, 633, 478))
        self.assertLessEqual(abs(box["left"] + 633 / 2 - 1024 / 2), 0.5)
        self.assertLessEqual(abs(box["top"] + (478 + BAR) / 2 - 768 / 2), 0.5)
        self.assertEqual((box["left"] % 1, box["top"] % 1), (0, 0))
        # The icon as favicon; the canvas named for a reader; the live region polite.
        icon = page.evaluate("fetch(document.querySelector('link[rel=icon]').href).then(r => r.arrayBuffer())"
                             ".then(b => Array.from(new Uint8Array(b)))", await_promise=True)
        with open(os.path.join(ARGS.resources, "zarno.ico"), "rb") as f:
            self.assertEqual(bytes(icon), f.read())
        self.assertTrue(page.evaluate("document.getElementById('zarno').getAttribute('aria-label')"))
        self.assertEqual(page.evaluate("document.getElementById('zarno-said').getAttribute('aria-live')"), "polite")
        # Only files of the site were asked for, all from the subpath; none of the pictures for dense screens.
        self.assertTrue(all(path.startswith(SUBPATH) for path, _ in self.server.log), self.server.log)
        self.assertTrue(all(path.startswith(SUBPATH) for path in self.server.requests), self.server.requests)
        time.sleep(0.5)
        self.assertEqual(self.dense_requests(), [])

    def test_policy_holds_and_nothing_complains(self):
        page = self.open()
        policy = page.evaluate("document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
        directives = dict(d.strip().split(" ", 1) for d in policy.split(";") if d.strip())
        script = directives["script-src"].split()
        self.assertNotIn("'unsafe-inline'", script)
        self.assertNotIn("'unsafe-eval'", script)
        self.assertEqual(directives["default-src"], "'none'")
        # The game ran under it without a complaint.
        self.click("PravyKozaImg")
        self.expect(START.copy(right={"vlk", "kapusta"}, cargo="koza"), "goat into the boat")
        self.assertEqual(page.evaluate("window.__zarnoCounts.violations"), [])
        self.assertEqual(page.console_errors, [])
        # And it is in force: the page's own inline code and code from a string are refused.
        page.evaluate("""(() => {
            const s = document.createElement("script");
            s.textContent = "window.inlineRan = true";
            document.head.appendChild(s);
            setTimeout("window.stringRan = true", 0);
        })()""")
        self.assertTrue(page.wait_for("window.__zarnoCounts.violations.length >= 2"))
        time.sleep(0.2)
        self.assertEqual(page.evaluate("[!!window.inlineRan, !!window.stringRan]"), [False, False])
        # (Refused by the page's meta policy and by the same one the server sends as a header: each counts.)
        self.assertEqual(sorted(set(v.split()[0] for v in page.evaluate("window.__zarnoCounts.violations"))),
                         ["script-src", "script-src-elem"])


class ClickTest(PageCase):
    def test_overlapping_zones(self):
        self.open()
        self.expect(START, "first picture")
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        cabbage = START.copy(right={"vlk", "koza"}, cargo="kapusta")
        ferryman = self.layout["PravyChodImg"]
        hat = (ferryman.left + ferryman.width // 2, ferryman.top - 6)
        self.assertEqual(self.layout.at(*hat).name, "PravyKapImg")
        self.play([
            ("goat into the boat", "PravyKozaImg", goat, False),
            ("the cargo place over the cabbage's zone unloads", self.layout.overlap("Image2", "PravyKapImg"), START,
             True),
            ("hat loads the cabbage", hat, cabbage, True),
            ("the cargo place over the ferryman unloads", self.layout.overlap("Image2", "PravyChodImg"), START, True),
            ("the wolf's zone over the goat's loads the wolf", self.layout.overlap("PravyVlkImg", "PravyKozaImg"),
             START.copy(right={"koza", "kapusta"}, cargo="vlk"), False),
        ])

    def test_drag_from_one_zone_to_another_does_nothing(self):
        self.open()
        self.expect(START, "first picture")
        goat, wolf = self.zones["PravyKozaImg"], self.zones["PravyVlkImg"]
        for press, release in [(goat, wolf), (goat, (600, 100)), ((600, 100), goat),
                               (self.zones["PravyChodImg"], self.layout.overlap("Image2", "PravyKapImg"))]:
            with self.subTest(press=press, release=release):
                time.sleep(CLICK_GAP)
                self.press(press)
                self.page.mouse("mouseMoved", *self.at(release))
                self.release(release)
                self.expect_still(START, f"press {press} release {release}")
        # Outside the canvas too: the capture keeps the release coming to the game.
        time.sleep(CLICK_GAP)
        self.press(goat)
        self.page.mouse("mouseMoved", 2, 2)
        self.page.mouse("mouseReleased", 2, 2)
        self.expect_still(START, "released outside the page's picture")
        # A press and release at two points of one zone are a click.
        time.sleep(CLICK_GAP)
        self.press(goat)
        self.release((goat[0] + 20, goat[1] + 20))
        self.expect(START.copy(right={"vlk", "kapusta"}, cargo="koza"), "press and release in the goat's zone")

    def test_the_second_press_of_a_double_click_is_no_click(self):
        # (A double click on the ferryman crossing once is a row of the shared scenarios.)
        # (400,224) unloads, (400,223) just above it would load the cabbage: its second press does nothing.
        self.open()
        self.expect(START, "first picture")
        self.play([("goat into the boat", "PravyKozaImg", START.copy(right={"vlk", "kapusta"}, cargo="koza"), False)])
        time.sleep(CLICK_GAP)
        self.press((400, 224), 1)
        self.release((400, 224), 1)
        self.press((400, 223), 2)
        self.release((400, 223), 2)
        self.expect_still(START, "double click: unloaded, and no cabbage loaded")


class PhoneCase(PageCase):
    """A phone: 390 x 844 CSS pixels at a device pixel ratio of 3, played by taps."""
    viewport = (390, 844)
    scale = 3
    factor = 2
    touch = True


class PhoneTest(PhoneCase):

    def test_taps_play_a_whole_game_on_a_small_screen(self):
        page = self.open()
        box = page.canvas_box()
        # Shown 390 CSS pixels wide at a ratio of 3, 1170 device pixels: the
        # pictures for 2 (1266 wide) are the smallest that the browser only scales down.
        self.assertEqual((box["pixelsW"], box["pixelsH"]), (1266, 956))
        # Scaled down to the viewport's width, proportions kept, centred with the bar under it.
        self.assertAlmostEqual(box["width"], 390, delta=0.5)
        self.assertAlmostEqual(box["height"], 390 * 478 / 633, delta=1)
        self.assertLessEqual(abs(box["top"] + (box["height"] + BAR) / 2 - 844 / 2), 1)
        self.expect(START, "first picture")
        # The rules, tapped on the bar, name the taps and the bar's buttons; behind them, the bar looks
        # as inert as it is: each button as a disabled one, until the rules are closed.
        looks = ("[...document.querySelectorAll('#zarno-bar button')].map(b => "
                 "[b.textContent, getComputedStyle(b).color, getComputedStyle(b).borderColor])")
        before = page.evaluate(looks)
        rules = page.evaluate("(() => { const r = document.querySelector('#zarno-bar button').getBoundingClientRect();"
                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        self.page.touch("touchStart", [rules])
        self.page.touch("touchEnd", [])
        self.assertTrue(page.wait_for("document.getElementById('zarno-message').open"), "no rules from a tap")
        self.assertEqual(self.dialog(), [True, ["Informácia"], "Zarno", HELP_TOUCH])
        disabled = before[1][1:]   # Späť, with nothing to take back
        self.assertEqual(page.evaluate(looks), [[name, *disabled] for name, *_ in before], "the bar behind the rules")
        page.evaluate("document.getElementById('zarno-message-ok').click()")
        self.assertTrue(page.wait_for("!document.getElementById('zarno-message').open"))
        self.assertTrue(page.wait_for(f"JSON.stringify({looks}) === {json.dumps(json.dumps(before, separators=(',', ':'), ensure_ascii=False))}"),
                        f"the bar after the rules: {page.evaluate(looks)}")
        self.last_click = time.monotonic()
        # A touch the browser cancels is no tap, and the next tap counts.
        self.page.touch("touchStart", [self.at(self.zones["PravyKozaImg"])])
        self.page.touch("touchCancel", [])
        self.expect_still(START, "a cancelled touch")
        self.last_click = time.monotonic()
        self.play(self.winning_steps())
        # The page does not move or zoom under the game.
        self.assertEqual(page.evaluate("[window.scrollX, window.scrollY, window.visualViewport.scale]"), [0, 0, 1])
        self.assertEqual(self.dense_requests(), sorted(f"{p}@2x.webp" for p in DenseScreenTest.PICTURES))
        # Sideways the height limits the picture, with the bar under it: 458
        # CSS pixels wide, 1374 device pixels, so the pictures for 3, the game going on.
        page.send("Emulation.setDeviceMetricsOverride", {"width": 844, "height": 390, "deviceScaleFactor": 3,
                                                         "mobile": True})
        self.compose_at(3)
        self.expect(self.winning_steps()[-1][2], "the won game sideways, drawn for 3")
        box = page.canvas_box()
        self.assertAlmostEqual(box["height"], 390 - BAR, delta=0.5)
        self.assertAlmostEqual(box["width"], (390 - BAR) * 633 / 478, delta=1)
        self.assertEqual((box["pixelsW"], box["pixelsH"]), (1899, 1434))
        self.last_click = time.monotonic()
        self.play([("restart sideways", "ZnovuImage", START, False),
                   ("goat into the boat sideways", "PravyKozaImg", START.copy(right={"vlk", "kapusta"}, cargo="koza"),
                    False)])
        self.assertEqual(self.dense_requests(), sorted(f"{p}@{n}x.webp" for p in DenseScreenTest.PICTURES
                                                       for n in (2, 3)))


class DenseScreenTest(PageCase):
    scale = 2
    factor = 2
    PICTURES = ("pozadie", "lodka", "vlk", "koza", "kapusta", "znovu")

    def test_picture_at_twice_the_density_from_its_own_pictures(self):
        page = self.open()
        box = page.canvas_box()
        # 633 x 478 CSS pixels, the backing store twice that, drawn 1:1 on device pixels, unsmoothed.
        self.assertEqual((box["width"], box["height"], box["pixelsW"], box["pixelsH"]), (633, 478, 1266, 956))
        self.assertEqual(page.evaluate("getComputedStyle(document.getElementById('zarno')).imageRendering"),
                         "pixelated")
        self.assertEqual(((box["left"] * 2) % 1, (box["top"] * 2) % 1), (0, 0))
        picture = self.expect(START, "first picture at 2x")
        # What the screen shows is the backing store pixel for pixel, nothing
        # smoothed, at the canvas's place (which the browser may snap by a device pixel).
        screen = page.screenshot()
        x, y = round(box["left"] * 2), round(box["top"] * 2)
        self.assertTrue(any(np.array_equal(screen[y + dy:y + dy + 956, x + dx:x + dx + 1266], picture)
                            for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
                        f"the screen does not show the canvas 1:1 (screenshot {self.keep(screen, 'screen')})")
        # The pictures for 2 are files the page fetched, each once; those for 3 never; the module carries none.
        self.assertEqual(self.dense_requests(), sorted(f"{p}@2x.webp" for p in self.PICTURES))
        with open(os.path.join(ARGS.site, "zarno.wasm"), "rb") as f:
            module = f.read()
        for path in sorted(glob.glob(os.path.join(ARGS.resources, "*@[23]x.png"))):
            with open(path, "rb") as f:
                self.assertNotIn(f.read()[64:1024], module, f"{os.path.basename(path)} is in the module")
        # An eating, its message set at twice its height: all its red in the band.
        *loading, (what, zone, over, _) = eating(CABBAGE_EATEN, START)
        self.play(loading)
        self.click(zone)
        picture = self.expect(over, f"{what} at 2x")
        self.assertGreater(red_pixels(picture, self.band), 1000)
        self.assertEqual(red_pixels(picture, ~self.band), 0)
        self.expect_said(said(CABBAGE_EATEN))
        # A new game after the end is said as one.
        self.play([("restart after the end", "ZnovuImage", START, False)])
        self.expect_said(START_SAID)

    def test_winning_game_at_doubled_points(self):
        page = self.open()
        self.expect(START, "first picture at 2x")
        self.play(self.winning_steps())
        self.expect_said(WON_SAID)
        self.keep(page.canvas_pixels(), "won at 2x")
        # A press a quarter of a CSS pixel outside the restart picture's corner
        # is outside it; a quarter inside, in it: the page hands over device
        # pixels, which the game divides by two.
        box = page.canvas_box()
        znovu = self.layout["ZnovuImage"]   # its top left corner at 2x is the same CSS point as at 1
        won = self.winning_steps()[-1][2]
        for offset, state in [(-0.25, won), (0.25, START)]:
            x, y = box["left"] + znovu.left + offset, box["top"] + znovu.top + offset
            time.sleep(CLICK_GAP)
            page.mouse("mousePressed", x, y)
            page.mouse("mouseReleased", x, y)
            (self.expect_still if state is won else self.expect)(state, f"click {offset} from the restart's corner")
        self.assertEqual(self.dense_requests(), sorted(f"{p}@2x.webp" for p in self.PICTURES))

    def test_pictures_that_do_not_come_are_drawn_from_the_smaller_ones(self):
        # A site whose background and wolf for 2 are gone: those two are the 1x
        # pictures with each pixel doubled, the others their own, and the game plays.
        site = tempfile.mkdtemp(prefix="zarno-site-")
        self.addCleanup(shutil.rmtree, site, ignore_errors=True)
        shutil.copytree(ARGS.site, site, dirs_exist_ok=True)
        for name in ("pozadie", "vlk"):
            os.remove(os.path.join(site, f"{name}@2x.webp"))
            small = Composer(ARGS.resources).picture(name)
            self.composer._pictures[name] = small.repeat(2, axis=0).repeat(2, axis=1)
        self.server.close()
        self.server = StaticServer({SUBPATH: site})
        self.open()
        self.expect(START, "first picture, two pictures missing")
        # Of the pictures drawn at 1, those two alone were asked for.
        originals = sorted(os.path.basename(p.split("?", 1)[0]) for p in self.server.requests
                           if os.path.basename(p.split("?", 1)[0]) in {f"{n}.webp" for n in self.PICTURES})
        self.assertEqual(originals, ["pozadie.webp", "vlk.webp"])
        self.play(self.winning_steps()[:5])


class TripleDensityTest(PageCase):
    scale = 3
    factor = 3

    def test_picture_at_three_times_the_density(self):
        page = self.open()
        box = page.canvas_box()
        self.assertEqual((box["width"], box["height"], box["pixelsW"], box["pixelsH"]), (633, 478, 1899, 1434))
        self.expect(START, "first picture at 3x")
        self.assertEqual(self.dense_requests(), sorted(f"{p}@3x.webp" for p in DenseScreenTest.PICTURES))
        self.play(self.winning_steps()[:1])


class DensityChangeTest(PageCase):
    viewport = (1400, 1100)

    def set_ratio(self, ratio):
        # As a zoom does it: the same window, so the viewport's CSS pixels shrink as the ratio grows.
        self.page.send("Emulation.setDeviceMetricsOverride", {"width": 1400 // ratio, "height": 1100 // ratio,
                                                              "deviceScaleFactor": ratio, "mobile": False})

    def goat_loaded_at_one(self):
        """The page opened at 1 with the goat put into the boat: the page and that position."""
        page = self.open()
        self.expect(START, "first picture at 1x")
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.click("PravyKozaImg")
        self.expect(goat, "goat into the boat at 1x")
        return page, goat

    def test_ratio_change_while_running(self):
        page, goat = self.goat_loaded_at_one()
        self.assertEqual(self.dense_requests(), [])
        # Zoomed to 200 %: the game as it was, drawn for 2.
        self.set_ratio(2)
        self.compose_at(2)
        self.expect(goat, "goat in the boat, the ratio now 2")
        box = page.canvas_box()
        self.assertEqual((box["width"], box["height"], box["pixelsW"], box["pixelsH"]), (633, 478, 1266, 956))
        self.assertEqual(len(self.dense_requests()), len(DenseScreenTest.PICTURES))
        self.play([("goat across at 2x", "PravyChodImg", goat.copy(boat="left", left={"koza"}, cargo=None), False)])
        # Back to 1: the 1x picture again, nothing fetched anew.
        self.set_ratio(1)
        self.compose_at(1)
        self.expect(goat.copy(boat="left", left={"koza"}, cargo=None), "the ratio back at 1")
        self.assertEqual(len(self.dense_requests()), len(DenseScreenTest.PICTURES))

    def test_turns_back_and_forth_draw_each_factor_from_its_own_pictures(self):
        # A phone turned 2 -> 3 -> 2 -> 3: each factor drawn exactly from its
        # own pictures every time, though the game lets go of the old factor's
        # at each change (the page decodes its files again), and every file
        # fetched once.
        self.scale = 2
        page = self.open()
        self.compose_at(2)
        self.expect(START, "first picture at 2x")
        for ratio in (3, 2, 3):
            self.set_ratio(ratio)
            self.assertTrue(page.wait_for(f"document.getElementById('zarno').width === {633 * ratio}", 10),
                            f"no change to {ratio}")
            self.compose_at(ratio)
            self.expect(START, f"the first picture again at {ratio}x")
        # A game lost at 3 leaves the cabbage undrawn through two more turns:
        # the new game draws it from its own picture for 3 all the same.
        steps = eating(CABBAGE_EATEN, START)
        self.play(steps)
        over = steps[-1][2]
        for ratio in (2, 3):
            self.set_ratio(ratio)
            self.assertTrue(page.wait_for(f"document.getElementById('zarno').width === {633 * ratio}", 10),
                            f"no change to {ratio} after the lost game")
            self.compose_at(ratio)
            self.expect(over, f"the lost game at {ratio}x")
        self.play([("a new game at 3x", "ZnovuImage", START, False)])
        self.assertEqual(self.dense_requests(),
                         sorted([f"{p}@{n}x.webp" for p in DenseScreenTest.PICTURES for n in (2, 3)]))
        self.assertEqual([e for e in page.console_errors if not e.startswith("Canvas2D: Multiple readback")], [])

    def test_pictures_missed_offline_come_back_online(self):
        # Offline, a zoom to 200 % draws at 2 from the 1x pictures, their pixels
        # doubled, and asks the network for nothing; back online, the pictures
        # painted for 2 come and are drawn, the game going on as it was.
        page, goat = self.goat_loaded_at_one()
        page.offline()
        self.assertTrue(page.wait_for("navigator.onLine === false", 5))
        self.set_ratio(2)
        self.assertTrue(page.wait_for("document.getElementById('zarno').width === 1266", 10), "no change to 2 offline")
        self.compose_at(2)
        small = Composer(ARGS.resources)
        for name in DenseScreenTest.PICTURES:
            self.composer._pictures[name] = small.picture(name).repeat(2, axis=0).repeat(2, axis=1)
        self.expect(goat, "offline at 2: the 1x pictures doubled")
        self.assertEqual(self.dense_requests(), [])
        page.offline(False)
        self.compose_at(2)
        self.expect(goat, "back online: the pictures painted for 2")
        self.assertEqual(self.dense_requests(), sorted(f"{p}@2x.webp" for p in DenseScreenTest.PICTURES))
        self.play([("goat across at 2x", "PravyChodImg", goat.copy(boat="left", left={"koza"}, cargo=None), False)])
        # No failed request reported (the test's own reading of the canvas draws a warning).
        self.assertEqual([e for e in page.console_errors if not e.startswith("Canvas2D: Multiple readback")], [])

    def test_zoom_with_a_picture_that_is_a_page(self):
        # The server answers kapusta@2x.webp with a page and status 200: the zoom
        # to 200 % still draws everything at 2, the cabbage from its 1x picture
        # with each pixel doubled, the dialog says once what is wrong, and clicks
        # go where the picture is drawn.
        site = tempfile.mkdtemp(prefix="zarno-site-")
        self.addCleanup(shutil.rmtree, site, ignore_errors=True)
        shutil.copytree(ARGS.site, site, dirs_exist_ok=True)
        with open(os.path.join(site, "kapusta@2x.webp"), "w") as f:
            f.write("<!DOCTYPE html>\n<html><body><h1>Not Found</h1></body></html>\n")
        self.server.close()
        self.server = StaticServer({SUBPATH: site})
        page = self.open()
        self.expect(START, "first picture at 1x")
        self.set_ratio(2)
        self.assertTrue(page.wait_for("document.getElementById('zarno-message').open"), "no dialog after the zoom")
        self.assertEqual(page.evaluate("document.getElementById('zarno-message-text').textContent"),
                         "Picture KAPUSTA@2X for the density factor 2 is malformed: it is not a PNG file; "
                         "a smaller picture is shown enlarged instead.")
        page.evaluate("document.getElementById('zarno-message-ok').click()")
        self.assertTrue(page.wait_for("!document.getElementById('zarno-message').open"))
        self.compose_at(2)
        small = Composer(ARGS.resources).picture("kapusta")
        self.composer._pictures["kapusta"] = small.repeat(2, axis=0).repeat(2, axis=1)
        self.expect(START, "the first picture at 2x, the cabbage doubled")
        box = page.canvas_box()
        self.assertEqual((box["pixelsW"], box["pixelsH"]), (1266, 956))
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.play([("goat into the boat at 2x", "PravyKozaImg", goat, False),
                   ("goat across at 2x", "PravyChodImg", goat.copy(boat="left", left={"koza"}, cargo=None), False)])
        self.assertFalse(page.evaluate("document.getElementById('zarno-message').open"), "a second dialog")
        # No exception, nor any complaint but the browser's note on this test's many readbacks of the canvas.
        self.assertEqual([e for e in page.console_errors if not e.startswith("Canvas2D: Multiple readback")], [])


class ErrorTest(PageCase):
    def test_error_dialog_and_the_game_goes_on(self):
        self.site = ARGS.site_novlk
        self.server.close()
        self.server = StaticServer({SUBPATH: self.site})
        page = self.open(shown=False)
        for what in ("the show event", "a click"):
            with self.subTest(what):
                self.assertTrue(page.wait_for("document.getElementById('zarno-message').open"), f"no dialog after {what}")
                self.assertEqual(page.evaluate("document.getElementById('zarno-message-title').textContent"), "Zarno")
                self.assertEqual(page.evaluate("document.getElementById('zarno-message-text').textContent"),
                                 "Resource vlk not found.")
                self.assertTrue(page.evaluate("!!document.querySelector('#zarno-message .sign')"))
                # OK closes it, and the game goes on: a click repaints, which fails again.
                page.evaluate("document.getElementById('zarno-message-ok').click()")
                self.assertTrue(page.wait_for("!document.getElementById('zarno-message').open"))
                self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"))
                if what == "the show event":
                    self.click("PravyKozaImg")
        self.assertEqual(page.console_errors, [])


class KeyTest(PageCase):
    def test_only_the_games_own_chords_are_kept_from_the_browser(self):
        # (The moves taken back and made again by keys are a row of the shared scenarios.)
        # The game's Ctrl+Z and Ctrl+Y are kept from the browser; the other keys held with Ctrl or Alt stay its.
        self.open()
        self.expect(START, "first picture")
        self.page.evaluate("""window.zarnoTaken = [];
            window.addEventListener("keydown", (e) => window.zarnoTaken.push(e.defaultPrevented));""")
        for name in ("Control_L+2", "Alt_L+2", "Control_L+u", "Alt_L+z", "Control_L+y"):
            self.press_key(name)
        self.expect_still(START, "Ctrl+2, Alt+2, Ctrl+U, Alt+Z and a Ctrl+Y with nothing to make again")
        self.assertEqual(self.page.evaluate("window.zarnoTaken"), [False, False, False, False, True])

    def test_repeat_does_nothing_and_help_on_f1(self):
        self.open()
        self.expect(START, "first picture")
        # A key held down repeats: only its first press is a command.
        self.press_key("2")
        for _ in range(3):
            self.press_key("2", repeat=True)
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.expect_still(goat, "2 held down: the goat in the boat, once")
        self.press_key("0", repeat=True)
        self.expect_still(goat, "a repeated 0 unloads nothing")
        # F1: the help, with the information sign; keys go to it, not to the game, until OK.
        self.press_key("F1")
        self.assertTrue(self.page.wait_for("document.getElementById('zarno-message').open"), "no help on F1")
        self.assertEqual(self.dialog(), [True, ["Informácia"], "Zarno", HELP])
        for key in ("0", "u", "Control_L+z"):
            self.press_key(key)
        self.expect_still(goat, "0, U and Ctrl+Z while the help is open")
        self.press_key("Return")
        self.assertTrue(self.page.wait_for("!document.getElementById('zarno-message').open"), "Enter did not close the help")
        self.press_key("0")
        self.expect(START, "0 after the help: the goat ashore")


class PointerTest(PageCase):
    def shape_at(self, point):
        self.page.mouse("mouseMoved", *self.at(point))
        time.sleep(0.05)
        return self.page.evaluate("getComputedStyle(document.getElementById('zarno')).cursor")

    def test_a_still_pointer_over_a_zone_wakes_nothing(self):
        # (The hand over the live zones, following the boat, is a row of the shared scenarios.)
        self.open()
        self.expect(START, "first picture")
        self.assertEqual(self.shape_at(self.zones["PravyVlkImg"]), "pointer", "over the wolf")
        self.assertEqual(IdleTest.idle_callbacks(self, 3.0),
                         {"timeouts": 0, "intervals": 0, "frames": 0, "messages": 0})


class IdleTest(PageCase):
    def idle_callbacks(self, seconds=10.0):
        before = self.page.evaluate("window.__zarnoCounts")
        time.sleep(seconds)
        after = self.page.evaluate("window.__zarnoCounts")
        return {k: after[k] - before[k] for k in ("timeouts", "intervals", "frames", "messages")}

    def test_nothing_runs_while_idle(self):
        self.open()
        self.expect(START, "first picture")
        nothing = {"timeouts": 0, "intervals": 0, "frames": 0, "messages": 0}
        self.assertEqual(self.idle_callbacks(), nothing, "after the start")
        # A crossing runs on timeouts, and they stop with it.
        counts = self.page.evaluate("window.__zarnoCounts.timeouts")
        self.click("PravyChodImg")
        self.expect(START.copy(boat="left"), "crossing")
        self.assertGreaterEqual(self.page.evaluate("window.__zarnoCounts.timeouts") - counts, 30)
        self.assertEqual(self.idle_callbacks(), nothing, "after a crossing")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--site-novlk", required=True)
    parser.add_argument("--resources", required=True)
    args, rest = parser.parse_known_args()
    ARGS.site, ARGS.site_novlk, ARGS.resources = args.site, args.site_novlk, args.resources
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
