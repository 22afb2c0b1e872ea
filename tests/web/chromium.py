"""A headless Chromium driven over the DevTools protocol, and a static server for the page.

The browser is Debian's chromium with a fresh profile, spoken to through
--remote-debugging-pipe (no port, nothing but the pipe); the server is
Python's own on 127.0.0.1, serving a site folder under a subpath. Both are
started and stopped by the test that uses them.
"""

import functools
import http.server
import itertools
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading

from browser import INSTRUMENT, BaseBrowser, BasePage, ProtocolError, rgb_of_png

# The site is served as tools/web serves it, by platform/web/serve.py's handler.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "web"))
import serve  # noqa: E402

CHROMIUM = os.environ.get("ZARNO_CHROMIUM", "/usr/bin/chromium")

class Browser(BaseBrowser):
    """One headless Chromium; `page()` opens a tab to drive."""

    def __init__(self, dark=False):
        """`dark`: the pages see the system's dark scheme (prefers-color-scheme: dark)."""
        self.dark = dark
        self.profile = tempfile.mkdtemp(prefix="zarno-chromium-")
        args = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--disable-default-apps", "--mute-audio", "--hide-scrollbars",
                f"--user-data-dir={self.profile}", "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")
        to_child, self._out = os.pipe()
        self._in, from_child = os.pipe()

        def pipes():
            os.dup2(to_child, 3)
            os.dup2(from_child, 4)

        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, preexec_fn=pipes, close_fds=False)
        os.close(to_child)
        os.close(from_child)
        self._ids = itertools.count(1)
        self._lock = threading.Lock()
        self._waiting = {}
        self.events = queue.Queue()
        self._sessions = {}
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b""
        with os.fdopen(self._in, "rb", buffering=0) as pipe:
            while True:
                chunk = pipe.read(1 << 20)
                if not chunk:
                    break
                buffer += chunk
                while b"\0" in buffer:
                    raw, buffer = buffer.split(b"\0", 1)
                    message = json.loads(raw)
                    if "id" in message:
                        with self._lock:
                            slot = self._waiting.pop(message["id"], None)
                        if slot:
                            slot.put(message)
                    else:
                        session = self._sessions.get(message.get("sessionId"))
                        if session:
                            session.on_event(message["method"], message.get("params", {}))
        with self._lock:
            for slot in self._waiting.values():
                slot.put({"error": {"message": "the browser went away"}})

    def send(self, method, params=None, session=None, timeout=30):
        ident = next(self._ids)
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        slot = queue.Queue()
        with self._lock:
            self._waiting[ident] = slot
        os.write(self._out, json.dumps(message).encode() + b"\0")
        try:
            answer = slot.get(timeout=timeout)
        except queue.Empty:
            raise ProtocolError(f"{method}: no answer in {timeout} s") from None
        if "error" in answer:
            raise ProtocolError(f"{method}: {answer['error'].get('message')}")
        return answer.get("result", {})

    def page(self, width=1024, height=768, scale=1, touch=False):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, target)
        self._sessions[session] = page
        page.setup(width, height, scale, touch)
        return page

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send("Browser.close", timeout=5)
            except (ProtocolError, OSError):
                pass
        try:
            os.close(self._out)
        except OSError:
            pass
        self.end()


class Page(BasePage):
    def __init__(self, browser, session, target):
        super().__init__(browser)
        self.session = session
        self.target = target
        self.parsed = threading.Event()

    def on_event(self, method, params):
        if method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.console_errors.append(details.get("exception", {}).get("description") or details.get("text"))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning", "assert"):
            self.console_errors.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
            self.console_errors.append(params["entry"]["text"])
        elif method == "Page.loadEventFired":
            self.loaded.set()
        elif method == "Page.domContentEventFired":
            self.parsed.set()

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})

    def setup(self, width, height, scale, touch):
        for domain in ("Page", "Runtime", "Log"):
            self.send(f"{domain}.enable")
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": INSTRUMENT})
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": touch})
        if touch:
            self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        if self.browser.dark:
            self.send("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})

    def navigate(self, url, loaded=True):
        """Goes to `url` and waits for its load event, or (not `loaded`) for the page to be read: a picture held
        back holds the load event."""
        self.loaded.clear()
        self.parsed.clear()
        result = self.send("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise ProtocolError(f"navigating to {url}: {result['errorText']}")
        if not (self.loaded if loaded else self.parsed).wait(30):
            raise ProtocolError(f"{url} did not load")

    def offline(self, on=True):
        """Takes the network away from the page (and gives it back)."""
        self.send("Network.enable")
        self.send("Network.emulateNetworkConditions", {"offline": on, "latency": 0, "downloadThroughput": -1,
                                                       "uploadThroughput": -1})

    def reload(self):
        self.loaded.clear()
        self.send("Page.reload", {"ignoreCache": False})
        if not self.loaded.wait(30):
            raise ProtocolError("the page did not load again")

    def evaluate(self, expression, await_promise=False, timeout=30):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise}, timeout)
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression[:60]}: {result['exceptionDetails'].get('exception', {}).get('description')}")
        return result["result"].get("value")

    def mouse(self, kind, x, y, click_count=1, button="left"):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "buttons": 1 if kind == "mousePressed" else 0,
                                               "clickCount": click_count, "pointerType": "mouse"})

    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": x, "y": y} for x, y in points]})

    def key(self, key, code, key_code, text=None, repeat=False, modifiers=0):
        """A key's press and release; `modifiers` the keys held with it (Alt 1, Ctrl 2, Meta 4, Shift 8)."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code, "autoRepeat": repeat,
                "modifiers": modifiers}
        if code.startswith("Numpad"):
            down["location"] = 3
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code, "modifiers": modifiers,
                                             "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code})

    def screenshot(self):
        """The viewport as rows x columns x RGB, in device pixels."""
        return rgb_of_png(self.send("Page.captureScreenshot", {"format": "png"})["data"])


class _Handler(serve.Handler):
    """platform/web/serve.py's answers, as the site is served (its .br and .gz files, its headers), for a
    table of sites by URL prefix, with what the tests look at: every request, the files sent compressed
    and the files held back."""

    def __init__(self, *args, sites=None, log=None, requests=None, held=None, **kwargs):
        self.sites = sites
        self.log = log
        self.requests = requests
        self.held = held
        self.sent = {}
        super().__init__(*args, directory=tempfile.gettempdir(), **kwargs)

    def do_GET(self):
        if self.requests is not None:
            self.requests.append(self.path)
        # A file held back is answered once the test lets it go (or the server closes).
        gate = self.held.get(os.path.basename(self.path.split("?", 1)[0])) if self.held else None
        if gate is not None:
            gate.wait(120)
        super().do_GET()

    def send_header(self, keyword, value):
        self.sent[keyword] = value
        super().send_header(keyword, value)

    def send_head(self):
        # The site whose prefix the path starts with, served by serve.py from its folder.
        asked = self.path
        for prefix, folder in self.sites.items():
            if asked.startswith(prefix):
                self.directory = folder
                self.policy = serve.page_policy(folder)
                self.path = "/" + asked[len(prefix):]
                break
        else:
            self.send_error(404)
            return None
        self.sent = {}
        body = super().send_head()
        self.path = asked
        if body is not None and "Content-Encoding" in self.sent and self.log is not None:
            self.log.append((asked, int(self.sent["Content-Length"])))
        return body


class StaticServer:
    """Serves {url prefix: folder} on 127.0.0.1 at a free port with platform/web/serve.py's handler, in a
    thread of this process."""

    def __init__(self, sites):
        self.log = []       # (path, bytes sent) of each file sent compressed (its .br or .gz)
        self.requests = []  # the path of every request
        self.held = {}      # file name: the event that lets its answers go
        handler = functools.partial(_Handler, sites=sites, log=self.log, requests=self.requests, held=self.held)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def hold(self, *names):
        """Holds back the answers for these files (by name) until `let_go`."""
        for name in names:
            self.held[name] = threading.Event()

    def let_go(self, *names):
        for name in names or list(self.held):
            self.held.pop(name).set()

    def close(self):
        for gate in self.held.values():
            gate.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
