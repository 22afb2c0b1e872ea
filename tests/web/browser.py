"""What the page drivers chromium.py and firefox.py share: the script kept on
every page, the browser's end, and the page-level helpers that only evaluate
script in the page (so they read the same in either browser).
"""

import base64
import io
import json
import shutil
import subprocess
import threading

import numpy as np
from PIL import Image

from harness import waits


class ProtocolError(Exception):
    pass


# Kept on every page before its own scripts run: counts the callbacks of
# timeouts, intervals and animation frames, the messages posted to ports, and
# the policy violations; and keeps, in order, every text the live region is
# given (what a screen reader reads of it: the words of one task, the last).
INSTRUMENT = r"""
(() => {
    const counts = { timeouts: 0, intervals: 0, frames: 0, messages: 0, violations: [] };
    window.__zarnoCounts = counts;
    const setTimeout0 = window.setTimeout, setInterval0 = window.setInterval, raf0 = window.requestAnimationFrame;
    window.setTimeout = function (f, ...rest) {
        if (typeof f !== "function") return setTimeout0.call(window, f, ...rest);
        return setTimeout0.call(window, function () { counts.timeouts++; return f.apply(this, arguments); }, ...rest);
    };
    window.setInterval = function (f, ...rest) { return setInterval0.call(window, function () { counts.intervals++; return f.apply(this, arguments); }, ...rest); };
    const post0 = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function () { counts.messages++; return post0.apply(this, arguments); };
    window.requestAnimationFrame = function (f) { return raf0.call(window, function (t) { counts.frames++; return f(t); }); };
    document.addEventListener("securitypolicyviolation", (e) => counts.violations.push(e.violatedDirective + " " + e.blockedURI));
    const said = window.__zarnoSaid = [];
    const hear = () => {
        const region = document.getElementById("zarno-said");
        if (!region)
            return false;
        const heard = () => { if (region.textContent) said.push(region.textContent); };
        new MutationObserver(heard).observe(region, { childList: true, characterData: true, subtree: true });
        heard();
        return true;
    };
    if (!hear())
        document.addEventListener("DOMContentLoaded", hear, { once: true });
})();
"""


def rgb_of_png(data):
    """A screenshot sent as base64 PNG, as rows x columns x RGB."""
    with Image.open(io.BytesIO(base64.b64decode(data))) as image:
        return np.array(image.convert("RGB"))


class BaseBrowser:
    """A browser process started with `self.proc` on a fresh profile folder `self.profile`."""

    def end(self):
        """Waits for the browser told to close (killing it after a while) and removes its profile."""
        if self.proc.poll() is None:
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class BasePage:
    """A tab: its `evaluate(expression)` is the driver's; what is made of it is here."""

    def __init__(self, browser):
        self.browser = browser
        self.console_errors = []
        self.loaded = threading.Event()

    # What the page has done so far: its timer and animation-frame callbacks, the messages posted to its ports
    # (INSTRUMENT's counts) and the files it has fetched.
    ACTIVITY = """(() => {
        const c = window.__zarnoCounts;
        return [c ? [c.timeouts, c.intervals, c.frames, c.messages] : null,
                performance.getEntriesByType("resource").length];
    })()"""

    def activity(self):
        """What the page has done so far (harness.waits): it changes whenever the page's script runs a timer
        or a frame, posts a message or fetches a file."""
        return self.evaluate(self.ACTIVITY)

    def wait_for(self, expression, timeout=20):
        """Whether `expression` comes to hold: past `timeout` seconds the wait goes on while the page is busy
        (harness.waits), up to waits.LIMIT."""
        return waits.until(lambda: self.evaluate(expression), bool, self.activity, least=timeout, interval=0.02)[1]

    def canvas_pixels(self, selector="#zarno"):
        """The canvas's backing store as rows x columns x RGB, read back from the page."""
        value = self.evaluate(f"""(() => {{
            const c = document.querySelector({json.dumps(selector)});
            const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
            let s = "";
            for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];
        }})()""")
        w, h, data = value
        rgba = np.frombuffer(base64.b64decode(data), dtype=np.uint8).reshape(h, w, 4)
        return rgba[:, :, :3].copy()

    def canvas_box(self, selector="#zarno"):
        """The canvas's place in the viewport (CSS pixels) and its backing store's size."""
        return self.evaluate(f"""(() => {{
            const c = document.querySelector({json.dumps(selector)});
            const r = c.getBoundingClientRect();
            return {{ left: r.left, top: r.top, width: r.width, height: r.height, pixelsW: c.width, pixelsH: c.height }};
        }})()""")
