#!/usr/bin/python3
"""The page in each browser it is tested in: Chromium over the DevTools
protocol and Firefox ESR over WebDriver BiDi, each headless.

In both, the same tests: the exact first picture, shown on the screen pixel
for pixel; a whole game won by clicks and one by keys; the rules from the
page's help button (F1 on a page that has none); and axe-core's rules with no
violation on the first picture, with the help open and after a win. axe is
run inside the page through the browser's own remote protocol, which the
page's policy (no inline script, no eval) does not govern, so the page is
tested as it is served.

Usage: test_browsers.py --site DIR --resources DIR --axe axe.min.js [unittest names...]
"""

import argparse
import os
import sys
import time
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import chromium  # noqa: E402
import firefox  # noqa: E402
import test_web  # noqa: E402
from test_web import CLICK_GAP, HELP, START, WON_SAID, PageCase, winning_game_by_keys  # noqa: E402

AXE = None                 # axe-core's script, read once
PAGE_BACKGROUND = (0xF0, 0xF0, 0xF0)   # the page around the picture
RING = (0x1A, 0x5F, 0xB4)              # the ring of the keys' focus
# The page's button for the rules, found as a player finds it: by its name.
HELP_BUTTON = "[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Pravidlá')"


class InEveryBrowser:
    """Tests for PageCase subclasses that differ only in the browser they start."""

    def element_centre(self, element):
        """The viewport point over the middle of `element` (an expression), or None where there is none."""
        return self.page.evaluate(f"""(() => {{
            const e = {element};
            if (!e) return null;
            const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        }})()""")

    def click_at(self, point):
        time.sleep(max(0.0, self.last_click + CLICK_GAP - time.monotonic()))
        self.page.mouse("mousePressed", *point)
        self.page.mouse("mouseReleased", *point)
        self.last_click = time.monotonic()

    def open_help(self):
        """Opens the rules from the page's "Pravidlá" button, or with F1 on a page without one."""
        button = self.element_centre(HELP_BUTTON)
        if button is None:
            self.press_key("F1")
        else:
            # The button is beside the picture, never over it.
            overlap = self.page.evaluate(f"""(() => {{
                const b = ({HELP_BUTTON}).getBoundingClientRect();
                const c = document.getElementById('zarno').getBoundingClientRect();
                return b.left < c.right && c.left < b.right && b.top < c.bottom && c.top < b.bottom;
            }})()""")
            self.assertFalse(overlap, "the help button covers the picture")
            self.click_at(button)
        self.assertTrue(self.page.wait_for("document.getElementById('zarno-message').open"), "no help")

    def axe_violations(self):
        """axe-core's violations in the page as it is now: (rule, impact, elements) each."""
        if not self.page.evaluate("typeof window.axe === 'object'"):
            self.page.evaluate(AXE)
        return self.page.evaluate("""axe.run(document, { resultTypes: ["violations"] }).then(r =>
            r.violations.map(v => [v.id, v.impact, v.nodes.map(n => n.target.join(" "))]))""",
                                  await_promise=True, timeout=60)

    def test_first_picture_on_the_screen(self):
        page = self.open()
        picture = self.expect(START, "first picture", timeout=1.0)
        box = page.canvas_box()
        self.assertEqual((box["width"], box["height"], box["pixelsW"], box["pixelsH"]), (633, 478, 633, 478))
        self.assertEqual((box["left"] % 1, box["top"] % 1), (0, 0))
        # The screen shows the canvas as it is, at its place.
        screen = page.screenshot()
        x, y = int(box["left"]), int(box["top"])
        shown = screen[y:y + 478, x:x + 633]
        self.assertTrue((shown == picture).all(),
                        f"the screen is not the canvas: {(shown != picture).any(axis=2).sum()} pixels differ "
                        f"(screenshot {self.keep(screen, 'screen')})")
        self.assertEqual(page.console_errors, [])

    def test_the_focus_ring_for_the_keys_alone_outside_the_picture(self):
        # Judged from the screen: the picture exact at its place, and the two
        # pixels around it the page's own (no ring) or the ring's blue all round.
        page = self.open()
        self.expect(START, "first picture")
        box = page.canvas_box()
        x, y = int(box["left"]), int(box["top"])

        def screen_around(state, what):
            picture = self.expect(state, what)
            screen = page.screenshot()
            shown = screen[y:y + 478, x:x + 633]
            self.assertTrue((shown == picture).all(),
                            f"{what}: {(shown != picture).any(axis=2).sum()} pixels of the picture differ on the "
                            f"screen (screenshot {self.keep(screen, 'screen')})")
            frame = np.ones(screen.shape[:2], bool)
            frame[y - 2:y + 478 + 2, x - 2:x + 633 + 2] = False
            frame = ~frame
            frame[y:y + 478, x:x + 633] = False
            return screen[frame]

        self.click("LavyKozaImg")   # a zone that does nothing now
        ring = screen_around(START, "after a press of the mouse")
        self.assertTrue((ring == PAGE_BACKGROUND).all(), f"a ring after a press: {np.unique(ring, axis=0)}")
        self.press_key("2")
        loaded = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        ring = screen_around(loaded, "after a key")
        self.assertTrue((ring == RING).all(), f"no whole ring after a key: {np.unique(ring, axis=0)}")
        self.touch = True
        self.click("LavyKozaImg")
        ring = screen_around(loaded, "after a tap")
        self.assertTrue((ring == PAGE_BACKGROUND).all(), f"a ring after a tap: {np.unique(ring, axis=0)}")

    def test_winning_game(self):
        self.open()
        self.expect(START, "first picture")
        self.play(self.winning_steps())
        self.assertEqual(self.said(), WON_SAID)

    def test_winning_game_with_keys(self):
        self.open()
        self.expect(START, "first picture")
        self.keys(winning_game_by_keys(START))

    def test_help(self):
        self.open()
        self.expect(START, "first picture")
        self.open_help()
        self.assertEqual(self.dialog(), [True, ["Informácia"], "Zarno", HELP])
        # Keys go to the help, not to the game, until it is closed.
        self.press_key("2")
        self.expect_still(START, "2 while the help is open")
        ok = self.element_centre("document.getElementById('zarno-message-ok')")
        self.assertIsNotNone(ok, "the help has no OK button")
        self.click_at(ok)
        self.assertTrue(self.page.wait_for("!document.getElementById('zarno-message').open"), "OK did not close it")
        self.press_key("2")
        self.expect(START.copy(right={"vlk", "kapusta"}, cargo="koza"), "2 after the help: the goat in the boat")

    def test_a_crossing_wakes_the_page_twice_a_tick_at_most(self):
        # Every callback of the page's timers and every message it posts is
        # counted (the script kept on every page), the ticks by the frames the
        # page puts on its canvas.
        self.open()
        self.expect(START, "first picture")
        self.page.evaluate("""(() => {
            window.__zarnoPuts = 0;
            const put0 = CanvasRenderingContext2D.prototype.putImageData;
            CanvasRenderingContext2D.prototype.putImageData = function () {
                window.__zarnoPuts++;
                return put0.apply(this, arguments);
            };
        })()""")
        kinds = ("timeouts", "intervals", "frames", "messages")
        before = self.page.evaluate("window.__zarnoCounts")
        self.click("PravyChodImg")
        self.expect(START.copy(boat="left"), "crossed")
        time.sleep(0.3)
        after = self.page.evaluate("window.__zarnoCounts")
        woke = {k: after[k] - before[k] for k in kinds}
        ticks = self.page.evaluate("window.__zarnoPuts")
        self.assertGreaterEqual(ticks, 30, "a crossing's frames")
        self.assertEqual((woke["intervals"], woke["frames"], woke["messages"]), (0, 0, 0), woke)
        self.assertLessEqual(woke["timeouts"], 2 * ticks, f"{woke['timeouts']} wake-ups for {ticks} frames")

    def test_no_accessibility_violations(self):
        # Every rule axe has, none left out: the first picture, the help open, a won game.
        self.open()
        self.expect(START, "first picture")
        with self.subTest("the first picture"):
            self.assertEqual(self.axe_violations(), [])
        self.open_help()
        with self.subTest("the help open"):
            self.assertEqual(self.axe_violations(), [])
        self.press_key("Return")
        self.assertTrue(self.page.wait_for("!document.getElementById('zarno-message').open"), "Enter did not close it")
        # Won by clicks: the focus is back where the help was opened from, and a
        # Space there would press that button rather than cross.
        self.play(self.winning_steps()[:12])   # up to the goat's landing, the last
        with self.subTest("after a win"):
            self.assertEqual(self.axe_violations(), [])


class ChromiumTest(InEveryBrowser, PageCase):
    browser_type = chromium.Browser


class FirefoxTest(InEveryBrowser, PageCase):
    browser_type = firefox.Browser


def main():
    global AXE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--resources", required=True)
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js")
    args, rest = parser.parse_known_args()
    test_web.ARGS.site, test_web.ARGS.resources = args.site, args.resources
    with open(args.axe, encoding="utf-8") as f:
        AXE = f.read()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
