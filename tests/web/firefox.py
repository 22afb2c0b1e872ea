"""A headless Firefox ESR driven over WebDriver BiDi, with the page interface of chromium.py.

The browser is Debian's firefox-esr with a fresh profile, started with its
remote agent on a free port of 127.0.0.1 (the port it tells on its standard
error) and spoken to over that WebSocket with Debian's python3-websocket.
`Browser.page()` gives a `Page` with the methods the page tests use
(navigate, evaluate, wait_for, canvas_pixels, canvas_box, mouse, touch, key,
screenshot), so a test runs in either browser; the DevTools protocol's own
calls (`Page.send`) are Chromium's alone.
"""

import itertools
import json
import os
import queue
import re
import subprocess
import tempfile
import threading

import websocket

from browser import INSTRUMENT, BaseBrowser, BasePage, ProtocolError, rgb_of_png

FIREFOX = os.environ.get("ZARNO_FIREFOX", "/usr/bin/firefox-esr")

# A profile that asks nothing of the network on its own and shows nothing but the page.
PREFERENCES = {
    "app.update.disabledForTesting": True,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.tabs.warnOnClose": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "services.settings.server": "http://127.0.0.1:1/nothing",
    "messaging-system.rsexperimentloader.enabled": False,
    "app.normandy.enabled": False,
    "remote.active-protocols": 1,
    "ui.caretBlinkTime": -1,
}

# What WebDriver sends for the keys whose DOM code has no character of its own.
SPECIAL_KEYS = {
    "Enter": "\ue006", "NumpadEnter": "\ue007", "Backspace": "\ue003", "Escape": "\ue00c", "Tab": "\ue004",
    **{f"Numpad{d}": chr(0xE01A + d) for d in range(10)},
    **{f"F{n}": chr(0xE031 + n - 1) for n in range(1, 13)},
}

# WebDriver's values of the modifier keys, by the bits chromium.py's key() takes.
MODIFIER_KEYS = ((1, "\ue00a"), (2, "\ue009"), (4, "\ue03d"), (8, "\ue008"))


def _value(remote):
    """A BiDi remote value as Python's own (objects as dicts, arrays as lists)."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        v = remote["value"]
        return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}.get(v, v) \
            if isinstance(v, str) else v
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "bigint":
        return int(remote["value"])
    if kind in ("array", "set"):
        return [_value(v) for v in remote.get("value", [])]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else _value(k)): _value(v) for k, v in remote.get("value", [])}
    return remote


class Browser(BaseBrowser):
    """One headless Firefox; `page()` opens a tab to drive."""

    def __init__(self, dark=False):
        """`dark`: the pages see the system's dark scheme (prefers-color-scheme: dark)."""
        self.profile = tempfile.mkdtemp(prefix="zarno-firefox-")
        # 0 dark, 1 light: what the pages are told of the scheme, whatever the system's.
        scheme = {"layout.css.prefers-color-scheme.content-override": 0 if dark else 1}
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in {**PREFERENCES, **scheme}.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        env = {**os.environ, "MOZ_HEADLESS": "1", "MOZ_CRASHREPORTER_DISABLE": "1"}
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen([FIREFOX, "--headless", "--no-remote", "--profile", self.profile,
                                      "--remote-debugging-port=0", "about:blank"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     env=env)
        self._ids = itertools.count(1)
        self._lock = threading.Lock()
        self._waiting = {}
        self._pages = {}
        self.socket = None
        try:
            url = self._address()
            self.socket = websocket.create_connection(url + "/session", timeout=30, suppress_origin=True)
            self.socket.settimeout(None)
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()
            self.send("session.new", {"capabilities": {}})
            self.send("session.subscribe", {"events": ["log.entryAdded", "browsingContext.load"]})
            self.send("script.addPreloadScript", {"functionDeclaration": "() => {" + INSTRUMENT + "}"})
        except BaseException:
            self.close()
            raise

    def _address(self):
        """The WebSocket address the remote agent tells on standard error; the rest of it is drained."""
        found = queue.Queue()

        def drain():
            told = False
            for line in iter(self.proc.stderr.readline, b""):
                m = re.search(rb"WebDriver BiDi listening on (ws://\S+)", line)
                if m and not told:
                    found.put(m.group(1).decode())
                    told = True
            if not told:
                found.put(None)

        threading.Thread(target=drain, daemon=True).start()
        try:
            url = found.get(timeout=60)
        except queue.Empty:
            url = None
        if not url:
            raise ProtocolError("Firefox did not start its remote agent")
        return url

    def _read(self):
        while True:
            try:
                raw = self.socket.recv()
            except (websocket.WebSocketException, OSError):
                break
            if not raw:
                break
            message = json.loads(raw)
            if message.get("id") is not None:
                with self._lock:
                    slot = self._waiting.pop(message["id"], None)
                if slot:
                    slot.put(message)
            elif message.get("type") == "event":
                params = message.get("params", {})
                context = params.get("context") or params.get("source", {}).get("context")
                page = self._pages.get(context)
                if page:
                    page.on_event(message["method"], params)
        with self._lock:
            for slot in self._waiting.values():
                slot.put({"type": "error", "message": "the browser went away"})
            self._waiting.clear()

    def send(self, method, params=None, timeout=30):
        ident = next(self._ids)
        slot = queue.Queue()
        with self._lock:
            self._waiting[ident] = slot
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        try:
            answer = slot.get(timeout=timeout)
        except queue.Empty:
            raise ProtocolError(f"{method}: no answer in {timeout} s") from None
        if answer.get("type") == "error":
            raise ProtocolError(f"{method}: {answer.get('error', '')} {answer.get('message', '')}")
        return answer.get("result", {})

    def page(self, width=1024, height=768, scale=1, touch=False):
        # A new tab each time: the one the browser opened at its start never gets
        # the focus in headless mode, and a focused document is what a player has.
        context = self.send("browsingContext.create", {"type": "tab"})["context"]
        # `touch` is Chromium's emulation of a phone; here taps are touch pointers on any page.
        page = Page(self, context)
        self._pages[context] = page
        # The tab in front, its document focused, as the one a player looks at.
        self.send("browsingContext.activate", {"context": context})
        page.set_viewport(width, height, scale)
        return page

    def close(self):
        if self.socket is not None:
            try:
                self.send("browser.close", timeout=5)
            except (ProtocolError, OSError, websocket.WebSocketException):
                pass
            try:
                self.socket.close()
            except (OSError, websocket.WebSocketException):
                pass
        self.end()


class Page(BasePage):
    def __init__(self, browser, context):
        super().__init__(browser)
        self.context = context

    def on_event(self, method, params):
        if method == "log.entryAdded" and params.get("level") in ("error", "warn"):
            self.console_errors.append(params.get("text"))
        elif method == "browsingContext.load":
            self.loaded.set()

    def send(self, method, params=None, timeout=30):
        raise ProtocolError(f"{method}: the DevTools protocol is Chromium's; Firefox speaks WebDriver BiDi")

    def bidi(self, method, params=None, timeout=30):
        return self.browser.send(method, {"context": self.context, **(params or {})}, timeout)

    def close(self):
        self.bidi("browsingContext.close")

    def set_viewport(self, width, height, scale=1):
        self.bidi("browsingContext.setViewport", {"viewport": {"width": width, "height": height},
                                                  "devicePixelRatio": scale})

    def navigate(self, url, loaded=True):
        """Goes to `url` and waits for its load event, or (not `loaded`) for the page to be read."""
        self.loaded.clear()
        try:
            self.bidi("browsingContext.navigate", {"url": url, "wait": "complete" if loaded else "interactive"})
        except ProtocolError as e:
            raise ProtocolError(f"navigating to {url}: {e}") from None

    def evaluate(self, expression, await_promise=False, timeout=30):
        result = self.browser.send("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                                       "awaitPromise": await_promise, "resultOwnership": "none"},
                                   timeout)
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise ProtocolError(f"{expression[:60]}: {details.get('text')}")
        return _value(result["result"])

    def _pointer(self, source, kind, steps):
        self.bidi("input.performActions", {"actions": [
            {"type": "pointer", "id": source, "parameters": {"pointerType": kind}, "actions": steps}]})

    def mouse(self, kind, x, y, click_count=1, button="left"):
        # WebDriver counts clicks itself, from the time and place of the presses.
        b = {"left": 0, "middle": 1, "right": 2}[button]
        move = {"type": "pointerMove", "x": x, "y": y, "origin": "viewport"}
        steps = {"mouseMoved": [move], "mousePressed": [move, {"type": "pointerDown", "button": b}],
                 "mouseReleased": [move, {"type": "pointerUp", "button": b}]}[kind]
        self._pointer("mouse", "mouse", steps)

    def touch(self, kind, points):
        if kind == "touchStart":
            (x, y), = points
            self._pointer("finger", "touch", [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                                              {"type": "pointerDown", "button": 0}])
        elif kind == "touchEnd":
            self._pointer("finger", "touch", [{"type": "pointerUp", "button": 0}])
        else:
            raise ProtocolError(f"{kind}: WebDriver has no such touch")

    def key(self, key, code, key_code, text=None, repeat=False, modifiers=0):
        """A key's press and release; `modifiers` the keys held with it (Alt 1, Ctrl 2, Meta 4, Shift 8), as chromium.py takes them."""
        if repeat:
            raise ProtocolError("WebDriver sends no repeated key")
        value = SPECIAL_KEYS.get(code) or text or key
        held = [v for bit, v in MODIFIER_KEYS if modifiers & bit]
        actions = ([{"type": "keyDown", "value": v} for v in held] +
                   [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}] +
                   [{"type": "keyUp", "value": v} for v in reversed(held)])
        self.bidi("input.performActions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def screenshot(self):
        """The viewport as rows x columns x RGB, in device pixels."""
        return rgb_of_png(self.bidi("browsingContext.captureScreenshot", {"origin": "viewport"})["data"])

