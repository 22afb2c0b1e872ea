#!/usr/bin/python3
"""The page in each browser it is tested in: Chromium over the DevTools
protocol and Firefox ESR over WebDriver BiDi, each headless.

In both, the same tests: the exact first picture, shown on the screen pixel
for pixel; the rules from the page's help button (F1 on a page that has none);
and axe-core's rules with no violation on the first picture, with the help
open and after a win. (The games the front ends share, won by clicks and by
keys among them, are test_conformance.py's, in both browsers too.) axe is
run inside the page through the browser's own remote protocol, which the
page's policy (no inline script, no eval) does not govern, so the page is
tested as it is served.

Usage: test_browsers.py --site DIR --resources DIR --axe axe.min.js [unittest names...]
"""

import argparse
import sys
import time
import unittest

import numpy as np

import chromium
import firefox
import test_web
from test_web import CABBAGE_EATEN, CLICK_GAP, HELP, START, SUBPATH, WON_SAID, PageCase, eating, said
from harness.games import winning_game_by_keys
from harness.looks import keep_shot

AXE = None                 # axe-core's script, read once
PAGE_BACKGROUND = (0xF0, 0xF0, 0xF0)   # the page around the picture
RING = (0x1A, 0x5F, 0xB4)              # the ring of the keys' focus
# The page's button for the rules, found as a player finds it: by its name.
# A game won by the shortest way, as the game keeps it.
WON_RECORD = "zarno-game/1 PPPP 12 goat cross cross wolf cross goat cross cabbage cross cross goat cross"
# The game's canvas lifted off the first picture under it, for a screenshot of that picture, and put back.
LIFT_CANVAS = ("document.getElementById('zarno').style.visibility = 'hidden'; "
               "document.getElementById('zarno-first').style.visibility = 'visible'")
PUT_BACK_CANVAS = ("document.getElementById('zarno').style.visibility = ''; "
                   "document.getElementById('zarno-first').style.visibility = ''")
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

    def test_the_first_picture_from_the_picture_files_before_the_module_then_the_game_with_no_pixel_changed(self):
        # While the module is held back, the page shows the game's first
        # picture made of the very picture files of its factor, which the game
        # then draws from (each asked for once), every pixel, where the canvas
        # comes; then the canvas, with no pixel of the picture changed.
        # At the ratios between, the picture is drawn at the next factor and scaled down by the browser,
        # the same before the game runs and after: no pixel changes when the game takes over.
        first = "document.getElementById('zarno-first')"
        self.viewport = (1400, 1100)
        for ratio, factor in ((1, 1), (1.25, 2), (1.5, 2), (1.75, 2), (2, 2), (2.5, 3), (3, 3)):
            with self.subTest(ratio=ratio):
                self.scale = ratio
                self.compose_at(factor)
                if ratio > 1:
                    # A fresh browser, with nothing kept of the last visit.
                    self.browser.close()
                    self.browser = self.browser_type(dark=self.dark)
                    self.addCleanup(self.browser.close)
                self.server.requests.clear()
                self.server.hold("zarno.wasm")
                page = self.open(shown=False)
                self.assertTrue(page.wait_for(f"{first}.classList.contains('shown')"), "no first picture")
                files = sorted(set(r.split("?")[0].rsplit("/", 1)[1] for r in self.server.requests if ".webp" in r))
                suffix = "" if factor == 1 else f"@{factor}x"
                self.assertEqual(files, sorted(f"{p}{suffix}.webp" for p in test_web.DenseScreenTest.PICTURES))
                self.assertEqual(page.evaluate("[document.getElementById('zarno').classList.contains('waiting'), "
                                               f"getComputedStyle({first}).cursor]"), [True, "progress"])
                before = page.screenshot()
                box = page.evaluate(f"(() => {{ const r = {first}.getBoundingClientRect(); return [r.left, r.top]; }})()")
                x, y = (round(v * ratio) for v in box)
                expected = self.composer.client(START)
                h, w = expected.shape[:2]
                if ratio != factor:
                    h, w = (round(v * ratio / factor) for v in (h, w))
                else:
                    # (The box in CSS pixels, rounded, may be a device pixel off the picture's corner.)
                    self.assertTrue(any(np.array_equal(before[y + dy:y + dy + h, x + dx:x + dx + w], expected)
                                        for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
                                    f"the page's first picture is not the game's (screenshot {self.keep(before, 'first')})")
                # A press or a key before the game runs does nothing, and nothing complains; the page
                # says plainly, over the picture, that the game is not yet live, until it is.
                wait = "(() => { const w = document.getElementById('zarno-wait'); " \
                       "return getComputedStyle(w).display !== 'none' && !w.hidden ? w.textContent : null; })()"
                self.assertIsNone(page.evaluate(wait), "a sign before any press")
                self.click("PravyKozaImg")
                self.assertEqual(page.evaluate(wait), "Hra sa e\u0161te na\u010d\u00edtava\u2026", "no sign of a press")
                for key in ("1", "2", "3", "0", "space", "u", "F1", "Return"):
                    self.press_key(key)
                self.assertEqual(page.console_errors, [], "keys before the game runs")
                self.server.let_go("zarno.wasm")
                self.assertTrue(page.wait_for("!document.getElementById('zarno').classList.contains('waiting')"))
                time.sleep(0.3)
                self.assertIsNone(page.evaluate(wait), "the sign once the game runs")
                after = page.screenshot()
                changed = np.any(after[:y + h + 1] != before[:y + h + 1], axis=2)
                self.assertFalse(changed.any(), f"{changed.sum()} pixels changed when the game took over (screenshots "
                                                f"{self.keep(before, f'first at {ratio}')}, {self.keep(after, f'live at {ratio}')})")
                asked = [r.split("?")[0].rsplit("/", 1)[1] for r in self.server.requests if ".webp" in r]
                self.assertEqual(sorted(asked), files, "each picture file once, by the first picture alone")
                self.expect_still(START, "the press before the start did nothing")
                self.click("PravyKozaImg")
                self.expect(START.copy(right={"vlk", "kapusta"}, cargo="koza"), "the first press after the start")
                self.assertEqual([e for e in page.console_errors if not e.startswith("Canvas2D")], [])
                page.close()

    def test_the_pictures_for_dense_screens_decoded_by_the_browser_as_their_files(self):
        # The browser decodes the pictures painted for 2 and 3 and the game
        # draws from those pixels: its first picture at each factor is the one
        # composed from the PNG files' own pixels, every pixel (a colour
        # managed, premultiplied or smoothed decoding changes some), the pieces
        # keyed on their white as from the files.
        self.viewport = (1400, 1100)
        for ratio in (2, 3):
            with self.subTest(ratio=ratio):
                self.scale = ratio
                page = self.open()
                box = page.canvas_box()
                self.assertEqual((box["pixelsW"], box["pixelsH"]), (633 * ratio, 478 * ratio))
                self.compose_at(ratio)
                self.expect(START, f"first picture at {ratio}x")
                self.assertEqual(page.console_errors, [])
                page.close()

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


class KeptInEveryBrowser:
    """The game kept for the tab, and the hint's button, in each browser."""

    SHOWN = "!document.getElementById('zarno').classList.contains('waiting')"

    def kept(self):
        return self.page.evaluate("sessionStorage.getItem('zarno-game')")

    def page_errors(self):
        """What the page complained of, but Chromium's advice on the tests' own many readings of the canvas."""
        return [e for e in self.page.console_errors if not e.startswith("Canvas2D: Multiple readback")]

    def load_again(self, shows=None):
        """The page loaded again in its tab, as a reload or a return to a discarded tab loads it: before the
        module runs, the picture of the position `shows` made of the picture files (the pictures of the last
        frame at rest, kept with the record), or nothing where it is None."""
        self.page.navigate(self.server.url(SUBPATH))
        first = "document.getElementById('zarno-first')"
        if shows is None:
            # No first picture of a new game in the kept one's place.
            self.assertEqual(self.page.evaluate(f"""(() => {{ const p = {first};
                return getComputedStyle(p).visibility === 'hidden' || getComputedStyle(p).display === 'none'; }})()"""),
                True, "the first picture of a new game shows before the kept game")
        else:
            self.assertTrue(self.page.wait_for(f"{first}.classList.contains('shown')"), "no kept picture")
            # The module's files come from the browser's cache now: the canvas, should it be up already, is
            # lifted off the first picture under it for the screenshot.
            self.page.evaluate(LIFT_CANVAS)
            screen = self.page.screenshot()
            self.page.evaluate(PUT_BACK_CANVAS)
            box = self.page.evaluate(f"(() => {{ const r = {first}.getBoundingClientRect(); return [r.left, r.top]; }})()")
            x, y = (round(v) for v in box)
            expected = self.composer.client(shows)
            self.assertTrue(any(np.array_equal(screen[y + dy:y + dy + 478, x + dx:x + dx + 633], expected)
                                for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
                            f"the kept picture is not the game's (screenshot {self.keep(screen, 'kept first')})")
        self.assertTrue(self.page.wait_for(self.SHOWN), f"the picture never showed: {self.page.console_errors}")

    def test_a_reload_shows_the_game_as_it_stood_and_undo_works(self):
        self.open()
        self.expect(START, "first picture")
        steps = winning_game_by_keys(START)[:5]     # the goat across and back, the wolf loaded and across
        self.keys(steps)
        self.load_again(shows=steps[-1][2])
        picture = self.expect(steps[-1][2], "after the reload", timeout=1.0)
        self.assertTrue(self.said().startswith("Hra pokra\u010duje. "), self.said())
        # The exact picture on the screen too.
        box = self.page.canvas_box()
        x, y = int(box["left"]), int(box["top"])
        screen = self.page.screenshot()
        self.assertTrue((screen[y:y + 478, x:x + 633] == picture).all(), self.keep(screen, "reloaded screen"))
        self.page.evaluate("document.getElementById('zarno').focus()")
        for what, _, state, _ in reversed(steps[:-1]):
            self.press_key("u")
            self.expect(state, f"taken back after the reload, to: {what}")
        self.press_key("u")
        self.expect(START, "every move taken back")
        self.press_key("r")
        self.expect(steps[0][2], "made again")
        self.assertEqual(self.page_errors(), [])

    def test_a_crossing_under_way_when_the_page_is_hidden_is_kept_as_made(self):
        self.open()
        self.expect(START, "first picture")
        (_, _, loaded, _), (_, _, eaten, _) = eating("the goat eats the cabbage", START, "key")
        self.press_key("1")
        self.expect(loaded, "the wolf in the boat")
        self.press_key("space")
        self.page.evaluate("""document.dispatchEvent(new Event('visibilitychange'));
            window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));""")
        self.load_again()
        self.expect(eaten, "the crossing arrived, the cabbage eaten", timeout=1.0)
        self.press_key("u")
        self.expect(loaded, "the crossing taken back")
        self.assertEqual(self.page_errors(), [])

    def test_a_reload_after_an_end_shows_the_end_and_says_it_as_it_was_said(self):
        # The end's picture, its message too, laid out before the module runs (the canvas lifted off it)
        # exactly as the game drew it; then the game's, and the end in the words said when it came.
        ends = (("an eating", eating(CABBAGE_EATEN, START, "key"), said(CABBAGE_EATEN)),
                ("a success", winning_game_by_keys(START)[:15], WON_SAID))
        first = "document.getElementById('zarno-first')"
        for name, steps, words in ends:
            with self.subTest(name):
                self.open()
                self.expect(START, "first picture")
                self.keys(steps)
                self.expect_said(words)
                time.sleep(0.3)     # the frame at rest, kept with the record
                end = self.page.canvas_pixels()
                self.page.navigate(self.server.url(SUBPATH))
                self.assertTrue(self.page.wait_for(f"{first}.classList.contains('shown')"), f"{name}: no kept picture")
                deadline = time.monotonic() + 5
                while True:
                    self.page.evaluate(LIFT_CANVAS)
                    screen = self.page.screenshot()
                    self.page.evaluate(PUT_BACK_CANVAS)
                    box = self.page.evaluate(f"(() => {{ const r = {first}.getBoundingClientRect(); "
                                             "return [r.left, r.top]; })()")
                    x, y = (round(v) for v in box)
                    same = any(np.array_equal(screen[y + dy:y + dy + 478, x + dx:x + dx + 633], end)
                               for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                    if same or time.monotonic() > deadline:
                        break
                    time.sleep(0.1)
                self.assertTrue(same, f"{name}: the kept picture is not the end's "
                                      f"(screenshot {self.keep(screen, name + ' kept')})")
                self.assertTrue(self.page.wait_for(self.SHOWN), f"the picture never showed: {self.page.console_errors}")
                self.expect_said(words)
                self.assertTrue(np.array_equal(self.page.canvas_pixels(), end), f"{name}: the game's picture")
                self.assertEqual(self.page_errors(), [])
                self.page.evaluate("sessionStorage.clear()")

    def test_a_second_tab_and_a_corrupt_record_start_a_new_game(self):
        self.open()
        self.expect(START, "first picture")
        self.press_key("2")
        self.expect(START.copy(right={"vlk", "kapusta"}, cargo="koza"), "the goat in the boat")
        first = self.page
        self.open()
        self.expect(START, "a second tab: a new game", timeout=1.0)
        self.assertIsNone(self.kept(), "a new game keeps nothing")
        self.page = first
        # Records the game's own moves cannot write: positions no move reaches (the goat and the cabbage
        # alone, nothing eaten), an end played on, moves past the end.
        for record in ("zarno-game/1 PPPP 7 goat cross", "zarno-game/0 PPPP 0", "\u017earno", "{}",
                       "zarno-game/1 PLLP 0", "zarno-game/1 LLLL 0", "zarno-game/1 LLLP 0",
                       WON_RECORD + " cross"):
            self.page.evaluate(f"sessionStorage.setItem('zarno-game', {record!r})")
            self.load_again()
            self.expect(START, f"a new game after the record {record!r}", timeout=1.0)
            self.assertIsNone(self.kept(), "the record that did not read is dropped")
        # Records the game writes of each kind: a position its moves reach, and an end, shown as the end.
        won = winning_game_by_keys(START)[14][2]
        for record, state, hint in (("zarno-game/1 PLPL 0", START.copy(right={"vlk", "kapusta"}, left={"koza"},
                                                                         boat="left"), True),
                                    (WON_RECORD, won, False)):
            self.page.evaluate(f"sessionStorage.setItem('zarno-game', {record!r})")
            self.load_again()
            self.expect(state, f"the game of the record {record!r}", timeout=1.0)
            self.assertEqual(self.kept(), record, "the record kept again as it was")
            self.assertEqual(self.page.evaluate("!document.querySelector('[data-command=hint]').disabled"), hint,
                             f"Rada after the record {record!r}")
        self.assertEqual(self.page_errors(), [])

    def test_a_long_record_costs_a_key_a_few_words_and_a_full_storage_keeps_a_game_that_stood(self):
        # 20,479 moves kept (the goat loaded and unloaded, then loaded): a key
        # writes a few kilobytes of the storage, not the whole record, as a
        # short game's key does, and the game comes back after a reload.
        def reload():
            self.page.navigate(self.server.url(SUBPATH))
            self.assertTrue(self.page.wait_for(self.SHOWN), f"the picture never showed: {self.page.console_errors}")

        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        record = "zarno-game/1 PPPP 20479 " + "goat unload " * 10239 + "goat"
        self.open()
        self.expect(START, "first picture")
        self.page.evaluate(f"sessionStorage.setItem('zarno-game', {record!r})")
        self.load_again()
        self.expect(goat, "the long game", timeout=1.0)
        self.page.evaluate("""(() => {
            window.__zarnoWritten = 0;
            const set = Storage.prototype.setItem;
            Storage.prototype.setItem = function (key, value) {
                window.__zarnoWritten += String(key).length + String(value).length;
                return set.call(this, key, value);
            };
        })()""")
        for key, state in (("0", START), ("2", goat)):
            self.page.evaluate("window.__zarnoWritten = 0")
            self.press_key(key)
            self.expect(state, f"{key} on the long game")
            time.sleep(0.2)
            written = self.page.evaluate("window.__zarnoWritten")
            self.assertLess(written, 16384, f"{key}: {written} characters written for a record of {len(record)}")
        reload()
        self.expect(goat, "the long game after a reload", timeout=1.0)
        self.press_key("u")
        self.expect(START, "a move of it taken back")
        # The storage full to its last bytes: whatever write is refused, a reload shows a game as it stood
        # after some command, with its moves to take back.
        self.page.evaluate("""(() => {
            let i = 0;
            for (const size of [65536, 4096, 256, 16, 1]) {
                const filler = "x".repeat(size);
                try { for (;;) sessionStorage.setItem("filler" + i++, filler); } catch (e) { }
            }
        })()""")
        for key in ("2", "0", "2"):
            self.press_key(key)
            self.expect(goat if key == "2" else START, f"{key} with the storage full")
        time.sleep(0.2)
        reload()
        time.sleep(0.3)
        loaded = np.array_equal(self.page.canvas_pixels(), self.composer.client(goat))
        now, other = (goat, START) if loaded else (START, goat)
        self.expect(now, "a game that stood, after the reload", timeout=1.0)
        self.press_key("u")
        self.expect(other, "its last move taken back")
        self.page.evaluate("for (const k of Object.keys(sessionStorage)) if (k.startsWith('filler')) "
                           "sessionStorage.removeItem(k)")
        self.assertEqual(self.page_errors(), [])

    def rada(self):
        return self.element_centre("document.querySelector('#zarno-bar [data-command=hint]')")

    def test_rada_by_click_and_by_tab(self):
        self.open()
        self.expect(START, "first picture")
        self.assertEqual(self.page.evaluate("document.querySelector('[data-command=hint]').textContent"), "Rada")
        self.assertTrue(self.page.wait_for("!document.querySelector('[data-command=hint]').disabled"))
        self.click_at(self.rada())
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        self.expect(goat, "Rada: the goat into the boat")
        # Tab from the picture: Pravidl\u00e1, Sp\u00e4\u0165 (Opakova\u0165 is disabled), then Rada.
        self.page.evaluate("document.getElementById('zarno').focus()")
        for _ in range(3):
            self.page.key("Tab", "Tab", 9)
        self.assertEqual(self.page.evaluate("document.activeElement.textContent"), "Rada")
        self.page.key("Enter", "Enter", 13, "\r")
        self.assertTrue(self.page.wait_for("document.querySelector('[data-command=hint]').disabled"),
                        "disabled while the boat crosses")
        self.expect(goat.copy(left={"koza"}, boat="left", cargo=None), "Rada by Enter: the goat across")
        self.assertTrue(self.page.wait_for("!document.querySelector('[data-command=hint]').disabled"))
        self.assertEqual(self.page_errors(), [])


class DarkInEveryBrowser:
    """The system's dark scheme: the page around the picture dark, axe-core content, the picture as ever."""
    dark = True

    def test_dark_page_with_the_same_picture(self):
        self.open()
        picture = self.expect(START, "first picture", timeout=1.0)
        colours = self.page.evaluate("""[getComputedStyle(document.body).backgroundColor,
            getComputedStyle(document.querySelector('#zarno-bar button')).backgroundColor]""")
        self.assertEqual(colours, ["rgb(28, 28, 28)", "rgb(46, 46, 46)"])
        box = self.page.canvas_box()
        x, y = int(box["left"]), int(box["top"])
        screen = self.page.screenshot()
        self.assertTrue((screen[y:y + 478, x:x + 633] == picture).all(), self.keep(screen, "dark screen"))
        self.assertTrue((screen[2, 2] == (28, 28, 28)).all(), "the page around the picture is dark")
        self.assertEqual(InEveryBrowser.axe_violations(self), [])
        InEveryBrowser.open_help(self)
        self.assertEqual(InEveryBrowser.axe_violations(self), [], "with the help open")
        self.assertEqual(self.page.console_errors, [])
        # On a phone held upright, kept for a look.
        phone = self.browser.page(390, 844, scale=3)
        phone.navigate(self.server.url(SUBPATH))
        self.assertTrue(phone.wait_for(KeptInEveryBrowser.SHOWN))
        time.sleep(0.3)
        print("the dark page on a phone:", keep_shot(phone.screenshot(), f"{self.shots}-{self.id()}-phone"))


class ChromiumTest(InEveryBrowser, KeptInEveryBrowser, PageCase):
    browser_type = chromium.Browser


class FirefoxTest(InEveryBrowser, KeptInEveryBrowser, PageCase):
    browser_type = firefox.Browser


class DarkChromiumTest(InEveryBrowser, DarkInEveryBrowser, PageCase):
    browser_type = chromium.Browser


class DarkFirefoxTest(InEveryBrowser, DarkInEveryBrowser, PageCase):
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
