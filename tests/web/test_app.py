#!/usr/bin/python3
"""Tests of the page as an app in a real headless Chromium: the factor chosen
from the size the picture is shown at, pictures late or never answered, the
bar of commands, what a screen reader is told, the start that fails, the
compressed and versioned site, and playing offline.

Usage: test_app.py --site DIR --site-novlk DIR --resources DIR [unittest names...]
"""

import base64
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import socket
import urllib.error
import urllib.request
import http.client

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
import test_web
from chromium import StaticServer
from harness.compose import CLIENT_H, CLIENT_W, Composer
from test_web import HELP, SUBPATH, PageCase, PhoneCase, START, START_SAID, DenseScreenTest

ARGS = test_web.ARGS
SERVE = os.path.join(HERE, "..", "..", "platform", "web", "serve.py")
PICTURES = DenseScreenTest.PICTURES
GOAT = START.copy(right={"vlk", "kapusta"}, cargo="koza")


def pictures_for(factor):
    return sorted(f"{p}@{factor}x.webp" for p in PICTURES) if factor > 1 else []


# The pictures drawn at 1, files of the site beside the module, fetched only where the game draws them
# (as every picture of the site, lossless WebP).
ORIGINALS = sorted(f"{p}.webp" for p in PICTURES)


def site_copy(test):
    site = tempfile.mkdtemp(prefix="zarno-site-")
    test.addCleanup(shutil.rmtree, site, ignore_errors=True)
    shutil.copytree(ARGS.site, site, dirs_exist_ok=True)
    return site


def deploy(site, name, change):
    """A file of the site as a new version has it (`change` of its text), its compressed copies with it."""
    with open(os.path.join(site, name)) as f:
        text = change(f.read())
    with open(os.path.join(site, name), "w") as f:
        f.write(text)
    with open(os.path.join(site, name + ".gz"), "wb") as f:
        f.write(gzip.compress(text.encode(), 9))
    os.remove(os.path.join(site, name + ".br"))


class FactorTest(PageCase):
    # (viewport in CSS pixels, device pixel ratio, the factor): the smallest
    # painted factor whose picture is at least as large in device pixels as
    # the canvas is shown; 3 beyond.
    CASES = [((1440, 789), 2, 2),       # a laptop at 2: 633 CSS pixels, 1266 device pixels
             ((390, 844), 3, 2),        # a phone upright: 390 CSS pixels, 1170 device pixels
             ((844, 390), 3, 3),        # sideways: 458 CSS pixels (the bar under it), 1375 device pixels
             ((1280, 800), 1, 1),
             ((1280, 800), 1.25, 2),    # 791 device pixels: more than 633
             ((320, 568), 2, 2),        # 640 device pixels: 633 is a hair less
             ((640, 360), 1, 1)]

    def test_factor_from_the_shown_size(self):
        for viewport, ratio, factor in self.CASES:
            with self.subTest(viewport=viewport, ratio=ratio):
                self.server.requests.clear()
                page = self.browser.page(*viewport, scale=ratio, touch=viewport[0] < viewport[1])
                page.navigate(self.server.url(SUBPATH))
                self.page = page
                self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"))
                box = page.canvas_box()
                self.assertEqual((box["pixelsW"], box["pixelsH"]), (CLIENT_W * factor, CLIENT_H * factor))
                # Never scaled up by the browser, and the factor below would have been.
                self.assertGreaterEqual(633 * factor, box["width"] * ratio - 0.01)
                if factor > 1:
                    self.assertLess(633 * (factor - 1), box["width"] * ratio)
                self.compose_at(factor)
                self.expect(START, f"first picture at {factor}")
                time.sleep(0.3)
                # As the page asked for them (the service worker may answer from its cache).
                fetched = page.evaluate("performance.getEntriesByType('resource').map(e => e.name)"
                                        ".filter(n => n.includes('.webp'))")
                fetched = [os.path.basename(n.split("?", 1)[0]) for n in fetched]
                self.assertEqual(sorted(n for n in fetched if "@" in n or n in ORIGINALS),
                                 pictures_for(factor) if factor > 1 else ORIGINALS,
                                 "the pictures fetched are those used")
                page.close()

    def test_a_first_visit_asks_for_each_file_once_and_only_those_its_factor_uses(self):
        # The page, the module, the pictures of its factor and what the service
        # worker keeps for offline play: each asked of the server once.
        for ratio in (1, 2, 3):
            with self.subTest(ratio=ratio), self.browser_type() as browser:
                self.server.requests.clear()
                page = browser.page(1400, 1100, scale=ratio)
                page.navigate(self.server.url(SUBPATH))
                self.page = page
                self.compose_at(ratio)
                self.expect(START, f"first picture at {ratio}")
                self.assertTrue(page.wait_for("navigator.serviceWorker.controller !== null", 10), "no service worker")
                kept = f"caches.keys().then(k => caches.open(k[0])).then(c => c.keys()).then(r => window.__kept = r.length)"
                self.assertTrue(page.wait_for(f"{kept} && window.__kept >= {len(pictures_for(ratio)) + 7}", 10))
                time.sleep(0.5)
                asked = sorted(self.server.requests)
                self.assertEqual([p for p in set(asked) if asked.count(p) > 1], [], asked)
                dense = sorted(os.path.basename(p.split("?", 1)[0]) for p in asked if "@" in p)
                self.assertEqual(dense, pictures_for(ratio))
                originals = sorted(os.path.basename(p.split("?", 1)[0]) for p in asked
                                   if os.path.basename(p.split("?", 1)[0]) in ORIGINALS)
                self.assertEqual(originals, ORIGINALS if ratio == 1 else [])

    def zoom(self, percent):
        # As a zoom does it: the same window, its CSS pixels fewer as the ratio grows.
        ratio = percent / 100
        self.page.send("Emulation.setDeviceMetricsOverride", {"width": int(1400 / ratio), "height": int(1100 / ratio),
                                                              "deviceScaleFactor": ratio, "mobile": False})

    def test_zoom_to_200_and_300_percent(self):
        self.viewport = (1400, 1100)
        self.open()
        self.expect(START, "first picture at 100 %")
        self.click("PravyKozaImg")
        self.expect(GOAT, "goat into the boat")
        # 200 %: 633 CSS pixels at 2; 300 %: 466 x 366, the picture 426 CSS pixels, 1279 device pixels: 3.
        for percent, factor in [(200, 2), (300, 3), (100, 1)]:
            with self.subTest(percent=percent):
                self.zoom(percent)
                self.compose_at(factor)
                self.expect(GOAT, f"the game goes on at {percent} %")
                box = self.page.canvas_box()
                self.assertEqual((box["pixelsW"], box["pixelsH"]), (CLIENT_W * factor, CLIENT_H * factor))
        self.assertEqual(self.dense_requests(), sorted(pictures_for(2) + pictures_for(3)))


class LatePictureTest(PageCase):
    scale = 2
    factor = 2

    def test_a_picture_that_never_answers_holds_the_start_a_few_seconds_at_most(self):
        # The background for 2 is held back: after a few seconds the game
        # starts with the 1x background doubled and the others' own pictures.
        self.server.hold("pozadie@2x.webp")
        started = time.monotonic()
        # (The picture held back holds the page's load event.)
        self.open(shown=False, loaded=False)
        self.assertTrue(self.page.wait_for("!document.getElementById('zarno').classList.contains('waiting')", 10),
                        "the game did not start without the picture")
        self.assertLess(time.monotonic() - started, 8)
        real = self.composer.picture("pozadie")
        self.composer._pictures["pozadie"] = Composer(ARGS.resources).picture("pozadie").repeat(2, 0).repeat(2, 1)
        self.expect(START, "the 1x background doubled")
        self.click("PravyKozaImg")
        self.expect(GOAT, "the game plays")
        # It comes late: drawn from the next frame on, and the game goes on.
        self.server.let_go("pozadie@2x.webp")
        self.composer._pictures["pozadie"] = real
        self.expect(GOAT, "the background for 2 once it came")
        self.click("Image2")
        self.expect(START, "the goat ashore")
        # Zoomed out to a ratio of 1 (the same window, twice the CSS pixels), and back.
        self.page.send("Emulation.setDeviceMetricsOverride", {"width": 2048, "height": 1536,
                                                              "deviceScaleFactor": 1, "mobile": False})
        self.compose_at(1)
        self.expect(START, "at 1")
        self.page.send("Emulation.setDeviceMetricsOverride", {"width": 1024, "height": 768,
                                                              "deviceScaleFactor": 2, "mobile": False})
        self.compose_at(2)
        self.expect(START, "the background for 2 after the zoom there and back")

    def test_a_quick_second_zoom_waits_for_its_own_pictures(self):
        # 100 % to 200 % and at once 300 %, the pictures for 3 coming a second
        # later: the game is drawn from them once they come, never left
        # with the smaller ones enlarged.
        self.viewport = (1400, 1100)
        self.scale = 1
        self.compose_at(1)
        self.open()
        self.expect(START, "first picture")
        self.server.hold(*pictures_for(2), *pictures_for(3))
        for ratio in (2, 3):
            self.page.send("Emulation.setDeviceMetricsOverride", {"width": int(1400 / ratio),
                                                                  "height": int(1100 / ratio),
                                                                  "deviceScaleFactor": ratio, "mobile": False})
            time.sleep(0.1)
        # Those for 2 come while the screen is already at 3, those for 3 a second later.
        self.server.let_go(*pictures_for(2))
        time.sleep(1.0)
        self.server.let_go()
        self.compose_at(3)
        self.expect(START, "the picture for 3 from its own pictures")
        self.click("PravyKozaImg")
        self.expect(GOAT, "goat into the boat at 3")


class TouchTest(PhoneCase):

    def outside_znovu(self, page, css):
        """The viewport point `css` CSS pixels left of the restart picture's left edge, at its middle row."""
        box = page.canvas_box()
        s = box["width"] / CLIENT_W
        znovu = self.layout["ZnovuImage"]
        return box["left"] + znovu.left * s - css, box["top"] + (znovu.top + znovu.bottom) / 2 * s

    def test_a_tap_near_a_zone_is_in_it_and_a_click_there_is_not(self):
        page = self.open()
        self.expect(START, "first picture")
        for finger, (css, state) in [(True, (6, START)), (True, (10, GOAT)), (False, (6, GOAT))]:
            with self.subTest(finger=finger, css=css):
                if not finger:
                    page.close()
                    self.touch = False
                    page = self.open()
                    self.expect(START, "first picture for the mouse")
                self.click("PravyKozaImg")
                self.expect(GOAT, "goat into the boat")
                time.sleep(0.6)
                point = self.outside_znovu(page, css)
                if finger:
                    page.touch("touchStart", [point])
                    page.touch("touchEnd", [])
                else:
                    page.mouse("mousePressed", *point)
                    page.mouse("mouseReleased", *point)
                (self.expect if state is START else self.expect_still)(state, f"{css} CSS pixels off the restart")
                if state is not START:
                    self.click("Image2")
                    self.expect(START, "the goat ashore again")
                time.sleep(0.6)


    def test_a_tap_between_two_zones_goes_to_the_nearer_one(self):
        # At the start client (471, 249) lies 6.08 client pixels from the
        # cabbage's zone and 7 from the ferryman's, both within a finger's
        # reach: the cabbage goes into the boat, and the boat stays.
        cabbage = START.copy(right={"vlk", "koza"}, cargo="kapusta")
        for ratio in (1, 2):
            with self.subTest(ratio=ratio):
                if getattr(self, "page", None):
                    self.page.close()
                self.viewport, self.scale = (1024, 768), ratio
                page = self.open()
                self.compose_at(ratio)
                self.expect(START, f"first picture at a ratio of {ratio}")
                page.touch("touchStart", [self.at((471, 249))])
                page.touch("touchEnd", [])
                self.expect(cabbage, "the cabbage into the boat")
                self.expect_still(cabbage, "the boat stays")


class EdgeTest(PageCase):
    def test_the_canvas_lands_on_whole_device_pixels(self):
        page = self.open()
        self.expect(START, "first picture")
        background = np.array([0xF0, 0xF0, 0xF0], dtype=np.uint8)
        for ratio in (1, 1.25, 1.5, 2, 3):
            for width, height in [(1024, 768), (1025, 769), (1280, 800), (1281, 801), (390, 844), (391, 600)]:
                with self.subTest(ratio=ratio, width=width, height=height):
                    page.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                     "deviceScaleFactor": ratio, "mobile": False})
                    self.assertTrue(page.wait_for(f"window.innerWidth === {width} && window.devicePixelRatio === {ratio}"))
                    time.sleep(0.15)
                    box = page.canvas_box()
                    # Within the layout's own precision (1/64 of a CSS pixel) of whole device pixels.
                    device = [box[k] * ratio for k in ("left", "top", "width", "height")]
                    self.assertTrue(all(abs(v - round(v)) <= ratio / 64 for v in device), device)
                    x, y, w, h = (round(v) for v in device)
                    if w != box["pixelsW"]:
                        continue  # scaled by the browser, which filters the picture as it sees fit
                    screen = self.page.screenshot()
                    # Shown 1:1: what differs from the page's grey across the middle row and down a
                    # column near the left edge is exactly the canvas, no column or row blended, and
                    # the screen is the backing store to its outermost rows and columns.
                    row = np.flatnonzero((screen[y + h // 2] != background).any(axis=1))
                    column = np.flatnonzero((screen[:, x + 3] != background).any(axis=1))
                    self.assertEqual((row[-1] - row[0] + 1, column[-1] - column[0] + 1), (w, h),
                                     f"edges blended (screenshot {self.keep(screen, f'edges {ratio} {width}')})")
                    self.assertLessEqual(max(abs(row[0] - x), abs(column[0] - y)), 1)
                    x0, y0 = row[0], column[0]
                    self.assertTrue(np.array_equal(screen[y0:y0 + h, x0:x0 + w], page.canvas_pixels()),
                                    f"not 1:1 (screenshot {self.keep(screen, f'edges {ratio} {width}')})")


class BarTest(PageCase):
    def focused(self):
        return self.page.evaluate("(() => { const e = document.activeElement; return [e.id || e.tagName, "
                                  "getComputedStyle(e).outlineStyle]; })()")

    def tab(self):
        self.page.key("Tab", "Tab", 9)

    def test_rules_from_the_bar_by_click_and_by_tab(self):
        page = self.open()
        self.expect(START, "first picture")
        button = "#zarno-bar button"
        self.assertEqual(page.evaluate(f"document.querySelector('{button}').textContent"), "Pravidlá")
        # By keys: Tab comes to the canvas and then to the button, each with a visible ring.
        self.tab()
        self.assertEqual(self.focused(), ["zarno", "solid"])
        self.tab()
        self.assertEqual(self.focused(), ["BUTTON", "solid"])
        self.press_key("Return")
        self.assertTrue(page.wait_for("document.getElementById('zarno-message').open"), "no help from Enter on the bar")
        self.assertEqual(self.dialog(), [True, ["Informácia"], "Zarno", HELP])
        self.press_key("Return")
        self.assertTrue(page.wait_for("!document.getElementById('zarno-message').open"))
        self.assertEqual(page.evaluate("document.activeElement.textContent"), "Pravidlá", "back on the button")
        # A click (a tap) on the button shows the help too.
        r = page.evaluate(f"(() => {{ const r = document.querySelector('{button}').getBoundingClientRect(); "
                          "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        page.mouse("mousePressed", *r)
        page.mouse("mouseReleased", *r)
        self.assertTrue(page.wait_for("document.getElementById('zarno-message').open"), "no help from a click")
        self.assertEqual(self.dialog(), [True, ["Informácia"], "Zarno", HELP])
        page.evaluate("document.getElementById('zarno-message-ok').click()")
        self.assertTrue(page.wait_for("!document.getElementById('zarno-message').open"))
        self.expect_still(START, "the game as it was")

    def button(self, command):
        return self.page.evaluate(f"(() => {{ const b = document.querySelector('#zarno-bar [data-command={command}]'); "
                                  "const r = b.getBoundingClientRect(); "
                                  "return [b.textContent, b.disabled, r.left + r.width / 2, r.top + r.height / 2]; })()")

    def tap_button(self, command):
        _, _, x, y = self.button(command)
        self.page.mouse("mousePressed", x, y)
        self.page.mouse("mouseReleased", x, y)

    def test_moves_taken_back_and_made_again_from_the_bar(self):
        page = self.open()
        self.expect(START, "first picture")
        self.assertEqual([self.button(c)[:2] for c in ("undo", "redo")], [["Späť", True], ["Opakovať", True]],
                         "nothing to take back or make again at the start")
        self.press_key("2")
        loaded = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.expect(loaded, "the goat in the boat")
        self.assertTrue(page.wait_for("!document.querySelector('[data-command=undo]').disabled"))
        self.assertTrue(self.button("redo")[1])
        self.tap_button("undo")
        self.expect(START, "the load taken back")
        self.expect_said("Ťah späť. Loďka je pri pravom brehu. Na ľavom brehu: nikto. Na pravom brehu: vlk, koza, kapusta.")
        self.assertEqual([self.button(c)[1] for c in ("undo", "redo")], [True, False])
        self.tap_button("redo")
        self.expect(loaded, "the load made again")
        self.expect_said("Ťah znova. Loďka je pri pravom brehu. V loďke: koza. Na ľavom brehu: nikto. "
                         "Na pravom brehu: vlk, kapusta.")
        self.assertEqual([self.button(c)[1] for c in ("undo", "redo")], [False, True])
        # While the boat crosses neither can act.
        page.evaluate("document.getElementById('zarno').focus()")
        self.press_key("space")
        self.assertTrue(page.wait_for("document.querySelector('[data-command=undo]').disabled"))
        self.expect(loaded.copy(right={"vlk", "kapusta"}, left={"koza"}, boat="left", cargo=None), "arrived")
        self.assertTrue(page.wait_for("!document.querySelector('[data-command=undo]').disabled"))

    def test_the_bar_never_covers_the_picture_and_fits(self):
        for viewport, ratio in [((1024, 768), 1), ((390, 844), 3), ((844, 390), 3), ((320, 568), 2), ((568, 320), 2)]:
            with self.subTest(viewport=viewport):
                page = self.browser.page(*viewport, scale=ratio, touch=True)
                page.navigate(self.server.url(SUBPATH))
                self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"))
                # The canvas, and every button of the bar together.
                canvas, bar = page.evaluate("""['#zarno', '#zarno-bar button'].map(s => {
                    const rs = [...document.querySelectorAll(s)].map(e => e.getBoundingClientRect());
                    return [Math.min(...rs.map(r => r.left)), Math.min(...rs.map(r => r.top)),
                            Math.max(...rs.map(r => r.right)), Math.max(...rs.map(r => r.bottom))]; })""")
                self.assertGreaterEqual(bar[1], canvas[3], "the bar is under the picture")
                self.assertGreaterEqual(min(bar[0], canvas[0], canvas[1]), 0)
                self.assertLessEqual(max(bar[2], canvas[2]), viewport[0])
                self.assertLessEqual(bar[3], viewport[1])
                page.close()


class FrozenTabTest(PageCase):
    def test_a_tab_frozen_during_a_crossing_goes_on_and_comes_back_after_a_reload(self):
        # Chromium freezes a tab in the background as the page lifecycle has it: no timer runs until it is thawed.
        page = self.open()
        self.expect(START, "first picture")
        wolf = START.copy(right={"koza", "kapusta"}, cargo="vlk")
        eaten = START.copy(right={"koza"}, left={"vlk"}, boat="left", cargo=None, message=True)
        self.press_key("1")
        self.expect(wolf, "the wolf in the boat")
        self.press_key("space")
        page.send("Page.setWebLifecycleState", {"state": "frozen"})
        time.sleep(2.0)
        page.send("Page.setWebLifecycleState", {"state": "active"})
        # Thawed as a player comes back to it: the tab in front again, no longer hidden.
        self.browser.send("Target.activateTarget", {"targetId": page.target})
        page.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        self.assertTrue(page.wait_for("document.visibilityState === 'visible'"))
        self.expect(eaten, "thawed: the crossing arrived, the cabbage eaten")
        page.reload()
        self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"))
        self.expect(eaten, "reloaded: the same", timeout=1.0)
        self.press_key("u")
        self.expect(wolf, "the crossing taken back after the reload")


class ReaderTest(PageCase):
    def described(self):
        return self.page.evaluate("document.getElementById(document.getElementById('zarno')"
                                  ".getAttribute('aria-describedby')).textContent")

    def test_each_kind_of_move_is_said_and_the_state_described(self):
        page = self.open()
        self.expect(START, "first picture")
        # A heading for the page, seen by readers only.
        self.assertEqual(page.evaluate("[...document.querySelectorAll('h1')].filter(h => !h.closest('dialog'))"
                                       ".map(h => [h.textContent, h.getBoundingClientRect().width <= 1])"),
                         [["Žarno", True]])
        self.assertEqual(self.said(), START_SAID)
        self.assertEqual(self.described(), START_SAID.removeprefix("Nová hra. "))
        left = START.copy(right={"vlk", "kapusta"}, left={"koza"}, boat="left")
        for what, zone, state, said in [
                ("loading", "PravyKozaImg", GOAT, "Koza je v loďke."),
                ("unloading", "Image2", START, "Koza je na pravom brehu."),
                ("loading again", "PravyKozaImg", GOAT, "Koza je v loďke."),
                ("a crossing", "PravyChodImg", None, "Loďka sa plaví na ľavý breh.")]:
            self.click(zone)
            if state:
                self.expect(state, what)
            self.expect_said(said, timeout=1)
        self.assertIn("V loďke: koza.", self.described())
        arrived = "Loďka je pri ľavom brehu. Na ľavom brehu: koza. Na pravom brehu: vlk, kapusta."
        self.expect(left, "arrived")
        self.expect_said(arrived)
        self.assertEqual(self.described(), arrived)
        self.click("ZnovuImage")
        self.expect(START, "a new game")
        self.expect_said(START_SAID, timeout=1)


class StartFailureTest(PageCase):
    def test_a_module_that_does_not_come_is_told_in_slovak(self):
        # The game's module, and one of the page's own modules.
        for missing in ("zarno.wasm", "dialog.js"):
            with self.subTest(missing=missing):
                site = site_copy(self)
                for name in (missing, missing + ".gz", missing + ".br"):
                    os.remove(os.path.join(site, name))
                self.server.close()
                self.server = StaticServer({SUBPATH: site})
                page = self.open(shown=False)
                self.assertTrue(page.wait_for("document.getElementById('zarno-message').open"), "no dialog")
                is_open, signs, title, text = self.dialog()
                self.assertEqual((signs, title), (["Chyba"], "Zarno"))
                self.assertTrue(text.startswith("Hru sa nepodarilo načítať.\n"), text)

    def test_without_javascript_a_line_says_so(self):
        page = self.browser.page(1024, 768)
        page.send("Emulation.setScriptExecutionDisabled", {"value": True})
        page.navigate(self.server.url(SUBPATH))
        line = page.evaluate("(() => { const p = document.querySelector('noscript p'); "
                             "return p && [p.textContent, p.getBoundingClientRect().height > 0]; })()")
        self.assertEqual(line, ["Hra Žarno potrebuje JavaScript. Zapnite ho v prehliadači a načítajte stránku znova.",
                                True])


class SiteTest(unittest.TestCase):
    """The installed site as a static host serves it (platform/web/serve.py, as tools/web runs it)."""

    @classmethod
    def setUpClass(cls):
        cls.proc = subprocess.Popen(["/usr/bin/python3", SERVE, ARGS.site, "0"], stdout=subprocess.PIPE, text=True)
        line = cls.proc.stdout.readline()
        cls.base = re.search(r"http://\S+/", line).group(0)

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait()

    def get(self, path, encoding=None):
        request = urllib.request.Request(self.base + path, headers={"Accept-Encoding": encoding} if encoding else {})
        with urllib.request.urlopen(request) as response:
            return response.read(), response.headers

    def test_compressed_versioned_files(self):
        page, page_headers = self.get("")
        self.assertEqual(page_headers["Cache-Control"], "no-cache")
        names = re.findall(r'"([\w.@-]+)\?v=(\w+)"', page.decode())
        self.assertEqual(sorted(n for n, _ in names),
                         ["contract.js", "first.js", "main.js", "site.js", "start.js", "zarno.css", "zarno.ico",
                          "zarno.wasm", "zarno.webmanifest"])
        for name, version in names:
            with open(os.path.join(ARGS.site, name), "rb") as f:
                original = f.read()
            self.assertEqual(hashlib.md5(original).hexdigest()[:len(version)], version, name)
            for encoding in ("br", "gzip", None):
                with self.subTest(name=name, encoding=encoding):
                    body, headers = self.get(f"{name}?v={version}", encoding)
                    # A PNG is compressed already: sent as it is.
                    self.assertEqual(headers["Content-Encoding"], None if name.endswith((".png", ".webp")) else encoding)
                    if name.endswith((".png", ".webp")):
                        encoding = None
                    self.assertEqual(headers["Cache-Control"], "public, max-age=31536000, immutable")
                    if encoding == "br":
                        body = subprocess.run(["brotli", "-d", "-c"], input=body, capture_output=True,
                                              check=True).stdout
                    elif encoding == "gzip":
                        body = gzip.decompress(body)
                    self.assertEqual(body, original)
        # The page's ETag brings a 304 and no body.
        request = urllib.request.Request(self.base, headers={"If-None-Match": page_headers["ETag"]})
        with self.assertRaises(urllib.error.HTTPError) as answer:
            urllib.request.urlopen(request)
        self.assertEqual(answer.exception.code, 304)
        # The module carries no picture (all are files of the site): the code (dlmalloc among it) and the
        # typeface, some 332 KB; the pictures drawn at 1 alone would add 150 KB.
        self.assertLessEqual(os.path.getsize(os.path.join(ARGS.site, "zarno.wasm")), 340 * 1000)
        # The pictures drawn at 1 are files of the site, each as the page's list names it.
        for name in ORIGINALS:
            with self.subTest(name=name):
                body, headers = self.get(name)
                self.assertEqual(headers["Content-Type"], "image/webp")
                self.assertEqual((body[:4], body[8:16]), (b"RIFF", b"WEBPVP8L"))


# The small site's page, with a security policy of its own.
PAGE = b'<meta http-equiv="Content-Security-Policy" content="default-src &#39;none&#39;; img-src &#39;self&#39;"><p>page</p>'


class ServerTest(unittest.TestCase):
    """platform/web/serve.py's answers to a table of requests, on a small folder of its own."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zarno-serve-")
        site = os.path.join(cls.folder, "site")
        os.makedirs(os.path.join(site, "empty"))
        outside = os.path.join(cls.folder, "outside")
        os.makedirs(outside)
        files = {"index.html": PAGE, "a.js": b"plain", "a.js.br": b"brotli", "a.js.gz": b"gzip",
                 "../outside/secret.txt": b"secret"}
        for name, data in files.items():
            with open(os.path.join(site, name), "wb") as f:
                f.write(data)
        os.symlink(os.path.join(outside, "secret.txt"), os.path.join(site, "secret.txt"))
        os.symlink(outside, os.path.join(site, "out"))
        cls.proc = subprocess.Popen(["/usr/bin/python3", SERVE, site, "0"], stdout=subprocess.PIPE, text=True)
        cls.port = int(re.search(r"http://127\.0\.0\.1:(\d+)/", cls.proc.stdout.readline()).group(1))

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def ask(self, path, **headers):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        try:
            connection.request("GET", path, headers=headers)
            response = connection.getresponse()
            return response.status, response.getheader("Content-Encoding"), response.read()
        finally:
            connection.close()

    def test_every_answer_carries_the_security_headers(self):
        # The page's own policy as a header, with the framing rule its meta cannot carry, on every answer.
        for path in ("/", "/a.js", "/secret.txt", "/a%00.js"):
            with self.subTest(path=path):
                connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
                try:
                    connection.request("GET", path)
                    response = connection.getresponse()
                    response.read()
                    self.assertEqual([response.getheader(h) for h in ("Content-Security-Policy", "X-Content-Type-Options",
                                                                      "Referrer-Policy")],
                                     ["default-src 'none'; img-src 'self'; frame-ancestors 'self'", "nosniff", "no-referrer"])
                finally:
                    connection.close()

    def test_the_table_of_requests(self):
        etag = http.client.HTTPConnection("127.0.0.1", self.port)
        etag.request("GET", "/a.js", headers={"Accept-Encoding": "br"})
        tag = etag.getresponse().getheader("ETag")
        etag.close()
        self.assertTrue(tag)
        for path, headers, answer in [
            ("/a.js", {}, (200, None, b"plain")),
            ("/a%00.js", {}, (400, None, None)),
            ("/a.js%00", {}, (400, None, None)),
            ("/secret.txt", {}, (404, None, None)),            # a link to a file out of the site
            ("/out/secret.txt", {}, (404, None, None)),        # through a link to a folder out of it
            ("/../outside/secret.txt", {}, (404, None, None)),
            ("/empty/", {}, (404, None, None)),                # no listing of a folder
            ("/", {}, (200, None, PAGE)),
            ("/a.js", {"Accept-Encoding": "br;q=0, gzip;q=0"}, (200, None, b"plain")),
            ("/a.js", {"Accept-Encoding": "br;q=0, gzip"}, (200, "gzip", b"gzip")),
            ("/a.js", {"Accept-Encoding": "BR"}, (200, "br", b"brotli")),
            ("/a.js", {"Accept-Encoding": "GZip;Q=1"}, (200, "gzip", b"gzip")),
            ("/a.js", {"Accept-Encoding": "*"}, (200, "br", b"brotli")),
            ("/a.js", {"Accept-Encoding": "br", "If-None-Match": tag}, (304, None, b"")),
            ("/a.js", {"Accept-Encoding": "br", "If-None-Match": f'"other", W/{tag}'}, (304, None, b"")),
            ("/a.js", {"If-None-Match": tag}, (200, None, b"plain")),   # another encoding is another tag
        ]:
            with self.subTest(path=path, headers=headers):
                status, encoding, body = self.ask(path, **headers)
                self.assertEqual((status, encoding), answer[:2])
                if answer[2] is not None:
                    self.assertEqual(body, answer[2])
                else:
                    self.assertNotIn(b"secret", body)
        # A folder asked for without its slash is sent to its own address.
        connection = http.client.HTTPConnection("127.0.0.1", self.port)
        connection.request("GET", "/empty?x=1")
        response = connection.getresponse()
        self.assertEqual((response.status, response.getheader("Location")), (301, "/empty/?x=1"))
        connection.close()

    def test_a_silent_connection_is_dropped(self):
        for sent in (b"", b"GET / HTTP/1.1\r\n"):   # nothing at all, and a request that stops halfway
            with self.subTest(sent=sent), socket.create_connection(("127.0.0.1", self.port)) as s:
                s.sendall(sent)
                s.settimeout(30)
                start = time.monotonic()
                self.assertEqual(s.recv(100), b"", "the server answered or kept the connection")
                self.assertGreater(time.monotonic() - start, 5, "dropped long before 10 s")


class InstallTest(PageCase):
    def test_installable_with_its_manifest(self):
        page = self.open()
        self.expect(START, "first picture")
        self.assertTrue(page.wait_for("navigator.serviceWorker.controller !== null", 10), "no service worker")
        self.assertEqual(page.send("Page.getInstallabilityErrors")["installabilityErrors"], [])
        manifest = page.evaluate("fetch(document.querySelector('link[rel=manifest]').href).then(r => r.json())",
                                 await_promise=True)
        self.assertEqual((manifest["name"], manifest["short_name"], manifest["lang"], manifest["display"]),
                         ("Žarno", "Žarno", "sk", "standalone"))
        icons = {(i["sizes"], i["purpose"]) for i in manifest["icons"]}
        self.assertEqual(icons, {("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")})
        for icon in manifest["icons"]:
            size = page.evaluate(f"""new Promise(done => {{ const i = new Image();
                i.onload = () => done([i.naturalWidth, i.naturalHeight]); i.src = {icon['src']!r}; }})""",
                                 await_promise=True)
            self.assertEqual(size, [int(icon["sizes"].split("x")[0])] * 2, icon["src"])
        self.assertEqual(page.evaluate("document.querySelector('meta[name=theme-color]').content"),
                         manifest["theme_color"])
        self.assertTrue(page.evaluate("document.querySelector('meta[name=description]').content"))
        # The richer install prompt's fields: an id, categories, and a wide and a narrow screenshot, each of
        # its declared size and made of the game's first picture (the wide one that picture at 2, exactly).
        self.assertEqual((manifest["id"], "games" in manifest["categories"]), ("./", True))
        self.assertEqual(sorted(s["form_factor"] for s in manifest["screenshots"]), ["narrow", "wide"])
        for shot in manifest["screenshots"]:
            pixels = page.evaluate(f"""new Promise(done => {{ const i = new Image(); i.onload = () => {{
                const c = document.createElement('canvas'); c.width = i.naturalWidth; c.height = i.naturalHeight;
                const x = c.getContext('2d'); x.drawImage(i, 0, 0);
                const d = x.getImageData(0, 0, c.width, c.height).data; let s = '';
                for (let k = 0; k < d.length; k += 0x8000) s += String.fromCharCode.apply(null, d.subarray(k, k + 0x8000));
                done([c.width, c.height, btoa(s)]); }}; i.src = {shot['src']!r}; }})""", await_promise=True, timeout=30)
            w, h, data = pixels
            self.assertEqual(f"{w}x{h}", shot["sizes"], shot["src"])
            self.assertEqual(w > h, shot["form_factor"] == "wide", shot["src"])
            self.assertTrue(shot["label"], shot["src"])
            if shot["form_factor"] == "wide":
                rgb = np.frombuffer(base64.b64decode(data), dtype=np.uint8).reshape(h, w, 4)[:, :, :3]
                self.assertTrue(np.array_equal(rgb, Composer(ARGS.resources, 2).client(START)),
                                "the wide screenshot is not the game's first picture at 2")


class OfflineTest(PageCase):
    def caches(self):
        return self.page.evaluate("caches.keys()", await_promise=True)

    def served_copy(self):
        """A copy of the site served in place of the built one, open at its first picture under its service
        worker: the site's folder and the page."""
        site = site_copy(self)
        self.server.close()
        self.server = StaticServer({SUBPATH: site})
        page = self.open()
        self.expect(START, "first picture")
        self.assertTrue(page.wait_for("navigator.serviceWorker.controller !== null", 10), "no service worker")
        return site, page

    def test_played_offline_after_one_visit_and_a_new_version_takes_over(self):
        site, page = self.served_copy()
        first = self.caches()
        self.assertEqual(len(first), 1)
        # Beside the site's own files, those this visit used: the pictures of its factor.
        self.assertTrue(page.wait_for(f"caches.open({first[0]!r}).then(c => c.keys()).then(k => window.__kept = "
                                      "k.map(r => r.url)) && (window.__kept || []).some(u => u.includes('/pozadie.webp'))",
                                      10), page.evaluate("window.__kept"))
        # A new version of the site at the same address: its worker takes
        # over and removes the old cache; the next load is the new page.
        deploy(site, "zarno-sw.js", lambda worker: worker.replace(first[0], first[0] + "b"))
        deploy(site, "index.html",
               lambda html: html.replace("<title>ZARNO</title>", "<title>ZARNO</title><meta name='zarno-next' content='1'>"))
        page.reload()
        end = time.monotonic() + 15
        while self.caches() != [first[0] + "b"] and time.monotonic() < end:
            time.sleep(0.1)
        self.assertEqual(self.caches(), [first[0] + "b"], "the old version's cache is gone")
        self.assertTrue(page.evaluate("!!document.querySelector('meta[name=zarno-next]')"))
        # The network gone: a reload shows the game, and it plays.
        self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"))
        self.server.close()
        self.server = StaticServer({})
        page.offline()
        page.reload()
        self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"),
                        f"no game offline: {page.console_errors}")
        self.expect(START, "first picture offline")
        self.click("PravyKozaImg")
        self.expect(GOAT, "goat into the boat offline")

    def test_a_new_version_deployed_under_an_open_tab_is_taken_at_the_next_new_game(self):
        # Tab A plays on version 1; version 2 is deployed; A looks for it when shown again, says once in
        # the bar that it comes with the next new game, loses no move, and takes it at N.
        site, page = self.served_copy()
        self.click("PravyKozaImg")
        self.expect(GOAT, "goat into the boat on version 1")
        cache = self.caches()[0]
        deploy(site, "zarno-sw.js", lambda worker: worker.replace(cache, cache + "b"))
        deploy(site, "index.html", lambda html: html.replace(
            "<title>ZARNO</title>", "<title>ZARNO</title><meta name='zarno-next' content='1'>").replace(
            re.search(r'<meta name="zarno-version" content="([^"]*)">', html).group(1),
            re.search(r'<meta name="zarno-version" content="([^"]*)">', html).group(1) + "b"))
        news = "(() => { const n = document.getElementById('zarno-news'); return n.hidden ? null : n.textContent; })()"
        self.assertIsNone(page.evaluate(news))
        page.evaluate("document.dispatchEvent(new Event('visibilitychange'))")
        self.assertTrue(page.wait_for(f"{news} !== null", 15), "the tab never learnt of the new version")
        self.assertEqual(page.evaluate(news), "Nová verzia hry sa načíta pri ďalšej novej hre.")
        self.assertEqual(page.evaluate("document.querySelectorAll('#zarno-news').length"), 1)
        self.assertFalse(page.evaluate("!!document.querySelector('meta[name=zarno-next]')"), "taken before asked")
        self.expect_still(GOAT, "no move lost while the new version waits")
        self.press_key("n")
        self.assertTrue(page.wait_for("!!document.querySelector('meta[name=zarno-next]')", 15),
                        "the new game did not take the new version")
        self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"))
        self.expect(START, "the new game on version 2")
        self.assertIsNone(page.evaluate(news), "said once, on version 1 alone")
        self.expect_still(START, "version 2 stays")


def main():
    test_web.main()


if __name__ == "__main__":
    main()
