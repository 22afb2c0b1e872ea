#!/usr/bin/python3
"""The game's shared scenarios (harness.conformance) played on the page in
headless Chromium and in headless Firefox ESR, at a density factor of 1 on a
desktop's viewport.

Each browser's driver is a thin adapter of harness.driver over the page
drivers the other page tests use (chromium.py, firefox.py, browser.py): the
browser and a static server of the built site started as PageCase starts
them, the pictures the browser's own screenshots of the canvas's place on the
screen, the keys as PageCase.press_key sends them, the pointer's shape the CSS
cursor under it, the box the page's message dialog and what is said every text
the live region was given (the script kept on every page keeps them).

Usage: test_conformance.py --site DIR --resources DIR [unittest names...]
"""

import argparse
import time

import chromium
import firefox
import test_web
from chromium import StaticServer
from harness import cli, driver as protocol
from harness.compose import CLIENT_H, CLIENT_W, Composer
from harness.conformance import suite
from test_web import CLICK_GAP, SUBPATH, PageCase

SHOWN = "!document.getElementById('zarno').classList.contains('waiting')"
# The page's CSS cursors by the protocol's names; any other is named as CSS names it.
POINTERS = {"pointer": protocol.POINTER_HAND, "default": protocol.POINTER_ARROW}


class PageDriver(protocol.Driver):
    """The page in a browser of `browser_type` (chromium.Browser or firefox.Browser, with the same page
    interface), a fresh one with its own server for each start."""
    browser_type = None
    viewport = (1024, 768)
    can = frozenset({protocol.KEYS, protocol.DOUBLE_CLICK, protocol.DRAG, protocol.POINTER, protocol.BOX,
                     protocol.BOX_TEXT, protocol.INPUT_DURING_BOX, protocol.SAID})

    def __init__(self):
        self.composer = Composer(test_web.ARGS.resources, self.factor)
        self.server = self.browser = self.page = None
        self.last_press = 0.0
        self.pointed = None    # the viewport point the pointer was last moved to
        self.pressed = None    # the client point of the last press

    def start(self):
        self.server = StaticServer({SUBPATH: test_web.ARGS.site})
        self.browser = self.browser_type()
        self.page = self.browser.page(*self.viewport, scale=self.factor)
        self.page.navigate(self.server.url(SUBPATH))
        if not self.page.wait_for(SHOWN):
            raise AssertionError(f"the picture never showed: {self.page.console_errors}")
        # The canvas keeps its place on a viewport that does not change.
        self.canvas = self.page.canvas_box()
        self.last_press = 0.0

    def stop(self):
        if self.browser is not None:
            self.browser.close()
            self.browser = self.page = None
        if self.server is not None:
            self.server.close()
            self.server = None

    def screenshot(self):
        """What the screen shows at the canvas's place, the browser's own capture of the viewport."""
        c = self.canvas
        x, y = round(c["left"] * self.factor), round(c["top"] * self.factor)
        return self.page.screenshot()[y:y + c["pixelsH"], x:x + c["pixelsW"]]

    def activity(self):
        return self.page.activity()

    # --- the mouse, at client points mapped to the viewport's CSS pixels

    def at(self, x, y):
        """The viewport point at the top left corner of client pixel (x, y): at a factor of 1 a whole CSS
        pixel, the canvas being on whole pixels, so a browser that takes whole points only (Firefox's
        WebDriver) lands in that pixel too."""
        c = self.canvas
        return c["left"] + x * c["width"] / CLIENT_W, c["top"] + y * c["height"] / CLIENT_H

    def _gap(self):
        """Waits until a press can no longer be the second of a double click (the page's own time, 500 ms)."""
        time.sleep(max(0.0, self.last_press + CLICK_GAP - time.monotonic()))

    def press(self, x, y, count=1):
        if count == 1:
            self._gap()
        self.page.mouse("mousePressed", *self.at(x, y), click_count=count)
        self.last_press = time.monotonic()
        self.pressed = (x, y)

    def release(self, x, y, count=1):
        if (x, y) != self.pressed:
            self.page.mouse("mouseMoved", *self.at(x, y))   # dragged there
        self.page.mouse("mouseReleased", *self.at(x, y), click_count=count)

    def click(self, x, y):
        self.press(x, y)
        self.release(x, y)

    def double_click(self, first, second):
        self.click(*first)
        self.press(*second, count=2)
        self.release(*second, count=2)

    def point(self, x, y):
        self.pointed = self.at(x, y)
        self.page.mouse("mouseMoved", *self.pointed)

    def pointer(self):
        """The CSS cursor of what is under the pointer (the canvas's middle before it was moved)."""
        x, y = self.pointed or self.at(CLIENT_W / 2, CLIENT_H / 2)
        cursor = self.page.evaluate(f"getComputedStyle(document.elementFromPoint({x}, {y})).cursor")
        return POINTERS.get(cursor, cursor)

    # --- keys, the box, what is said

    def key(self, name, repeat=False):
        PageCase.press_key(self, name, repeat)

    def box(self):
        shown, _, title, text = PageCase.dialog(self)
        return protocol.Box(title, text) if shown else None

    def answer_box(self, key):
        self.key(key)

    def said(self):
        return self.page.evaluate("window.__zarnoSaid")


class ChromiumDriver(PageDriver):
    name = "chromium"
    browser_type = chromium.Browser
    can = PageDriver.can | {protocol.REPEAT}   # the DevTools protocol sends a held key's repeats


class FirefoxDriver(PageDriver):
    name = "firefox"
    browser_type = firefox.Browser


ChromiumConformance = suite(ChromiumDriver, "ChromiumConformance")
FirefoxConformance = suite(FirefoxDriver, "FirefoxConformance")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--resources", required=True)
    cli.run(parser, test_web.ARGS)
