#!/usr/bin/python3
"""Figures of the page's loading: Lighthouse's scores, bytes, first frame and first live frame.

    bench/web/loading.py --site build/web/site --lighthouse DIR/node_modules/lighthouse/cli/index.js [--loads 9]

Builds nothing (bench/web/loading.sh builds the site, installs Lighthouse from
the lock file and runs this). The site is served on 127.0.0.1 as a static
host would serve it (HTTP/1.1, connections kept open): a file's `.br` or `.gz` beside it when the browser takes
that encoding (compressed here, once, where the site has none), revalidated
with Last-Modified on every load, except names carrying a content hash,
which may be kept for a year.
- Lighthouse 12, desktop and mobile presets, every category, driving
  Debian's chromium (CHROME_PATH) headless with the flags of the page tests;
- bytes: the files the page asks for at device pixel ratios 1, 2 and 3
  (1024 x 768 CSS pixels), each as gzip (level 9) and as brotli (quality 11);
- first frame and first live frame after navigation start, cold (cache
  emptied) and warm (the same page loaded again), beside a bare page that
  draws a 633 x 478 PNG of the first picture on a canvas, loads of the two
  alternating; plain, and with the CPU throttled 4 x and a 10 Mbit/s, 40 ms
  network. The first frame is the first picture of the game on the screen:
  the first largest contentful paint of an image (the page's first picture,
  made of the picture files as <img>s), or the first picture drawn on the
  canvas, whichever is earlier; the first live frame is the canvas's first picture.
"""

import argparse
import email.utils
import functools
import gzip
import http.server
import io
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, HERE)
from chromium import CHROMIUM, Browser  # noqa: E402
from figures import PROBE, bare_site  # noqa: E402

# The first picture of the game on the screen: the first largest contentful
# paint of an image (the page's first picture), beside the canvas's first picture (PROBE's `first`).
PAINTS = r"""
(() => {
    const paints = { image: null };
    window.__zarnoPaints = paints;
    new PerformanceObserver((list) => {
        for (const e of list.getEntries())
            if (e.url && paints.image === null)   // an image's paint, <img> or CSS background; text has no url
                paints.image = e.renderTime || e.loadTime;
    }).observe({ type: "largest-contentful-paint", buffered: true });
})();
"""
# Names that change with their content: zarno.3f2a9c1d.wasm, pozadie-3f2a9c1d.png, zarno.wasm?v=3f2a9c1d.
HASHED = re.compile(r"[.-][0-9a-f]{8,}\.[a-z0-9]+(\?|$)|[?&]v=[0-9a-f]{8,}")
COMPRESSIBLE = (".html", ".js", ".css", ".wasm", ".ico", ".svg", ".json", ".webmanifest", ".txt", ".map")
SLOW_NETWORK = {"offline": False, "latency": 40, "downloadThroughput": 10_000_000 / 8,
                "uploadThroughput": 10_000_000 / 8}


@functools.lru_cache(maxsize=256)
def _encoded(path, mtime_ns, encoding):
    """The file as sent in `encoding`: its sibling of the site if there is one, else compressed here."""
    sibling = path + {"gzip": ".gz", "br": ".br"}[encoding]
    if os.path.isfile(sibling) and os.stat(sibling).st_mtime_ns >= mtime_ns:
        with open(sibling, "rb") as f:
            return f.read()
    if encoding == "gzip":
        with open(path, "rb") as f:
            return gzip.compress(f.read(), 9)
    return subprocess.run(["brotli", "-c", "-q", "11", path], check=True, capture_output=True).stdout


def encoded(path, encoding):
    return _encoded(path, os.stat(path).st_mtime_ns, encoding)


def site_file(sites, url):
    """The file of {url prefix: folder} that `url` names (a folder's index.html), or None."""
    path = url.split("?", 1)[0].split("#", 1)[0]
    for prefix, folder in sites.items():
        if path.startswith(prefix):
            local = os.path.join(folder, os.path.normpath("/" + path[len(prefix):]).lstrip("/"))
            if os.path.isdir(local):
                local = os.path.join(local, "index.html")
            return local if os.path.isfile(local) else None
    return None


class _Host(http.server.SimpleHTTPRequestHandler):
    # Connections kept open between requests, as every static host keeps them
    # (Lighthouse's simulation gives each HTTP/1.0 request a connection of its own).
    protocol_version = "HTTP/1.1"
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".ico": "image/vnd.microsoft.icon",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, *args, sites=None, log=None, **kwargs):
        self.sites = sites
        self.log = log
        super().__init__(*args, **kwargs)

    def send_head(self):
        path = site_file(self.sites, self.path)
        if path is None:
            self.send_error(404)
            return None
        stat = os.stat(path)
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        cache = "public, max-age=31536000, immutable" if HASHED.search(self.path) else "no-cache"
        if self.headers.get("If-Modified-Since") == modified:
            self.send_response(304)
            self.send_header("Cache-Control", cache)
            self.send_header("Last-Modified", modified)
            self.end_headers()
            self.log.append((self.path, None, 0))
            return None
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        encoding = None
        if path.endswith(COMPRESSIBLE):
            encoding = "br" if "br" in accepted else "gzip" if "gzip" in accepted else None
        if encoding:
            body = encoded(path, encoding)
        else:
            with open(path, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if encoding:
            self.send_header("Content-Encoding", encoding)
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", cache)
        self.send_header("Last-Modified", modified)
        self.end_headers()
        self.log.append((self.path, encoding, len(body)))
        return io.BytesIO(body)

    def log_message(self, *args):
        pass


class _Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that closes a tab or leaves a page drops answers half sent.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


class Host:
    """Serves {url prefix: folder} on 127.0.0.1 at a free port, as a static host with the caching above."""

    def __init__(self, sites):
        self.log = []  # (path, encoding, bytes sent) of each answer
        self.sites = sites
        self.httpd = _Server(("127.0.0.1", 0), functools.partial(_Host, sites=sites, log=self.log))
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


METRICS = ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "cumulative-layout-shift",
           "speed-index")

# The largest contentful paint's element and the layout shifts, as the browser reports them to the page.
SEEN = r"""
(() => {
    const seen = { lcp: [], shifts: 0 };
    window.__zarnoPaints = seen;
    new PerformanceObserver((list) => {
        for (const e of list.getEntries())
            seen.lcp.push([e.element ? e.element.tagName.toLowerCase() + (e.element.id ? "#" + e.element.id
                           : e.element.parentElement && e.element.parentElement.id
                           ? " in #" + e.element.parentElement.id : "") : "?",
                           e.size, Math.round(e.startTime)]);
    }).observe({ type: "largest-contentful-paint", buffered: true });
    new PerformanceObserver((list) => {
        for (const e of list.getEntries())
            if (!e.hadRecentInput) seen.shifts += e.value;
    }).observe({ type: "layout-shift", buffered: true });
})();
"""


def paints(browser, url, width, height, scale):
    """The largest contentful paints (element, size, time) and the cumulative layout shift of one load."""
    page = browser.page(width, height, scale=scale)
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": SEEN})
    page.navigate(url)
    page.wait_for("!document.body.classList.contains('starting')", 30)
    time.sleep(1.0)
    seen = page.evaluate("window.__zarnoPaints")
    page.close()
    return seen


def lighthouse(cli, url, preset):
    """Lighthouse's scores (0-100) by category, and each audit below full marks: (id, score, title, shown value)."""
    out = tempfile.mkdtemp(prefix="zarno-lighthouse-")
    try:
        report = os.path.join(out, "report.json")
        flags = "--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking " \
                "--disable-component-update --disable-sync --disable-extensions --disable-default-apps " \
                "--mute-audio --hide-scrollbars" + (" --no-sandbox" if os.geteuid() == 0 else "")
        args = ["node", cli, url, "--quiet", "--output=json", f"--output-path={report}",
                f"--chrome-flags={flags}", "--max-wait-for-load=60000"]
        if preset == "desktop":
            args.append("--preset=desktop")
        subprocess.run(args, check=True, env={**os.environ, "CHROME_PATH": CHROMIUM}, timeout=300,
                       stdout=subprocess.DEVNULL)
        with open(report) as f:
            result = json.load(f)
    finally:
        shutil.rmtree(out, ignore_errors=True)
    scores = {c: (None if v["score"] is None else round(v["score"] * 100)) for c, v in result["categories"].items()}
    short = []
    for category in result["categories"].values():
        for ref in category["auditRefs"]:
            audit = result["audits"][ref["id"]]
            if ref.get("weight", 0) > 0 and audit.get("score") is not None and audit["score"] < 1:
                short.append((ref["id"], audit["score"], audit["title"], audit.get("displayValue", "")))
    errors = {a["id"]: a.get("errorMessage") for a in result["audits"].values() if a.get("errorMessage")}
    metrics = {m: result["audits"][m].get("displayValue", "") for m in METRICS if m in result["audits"]}
    return {"scores": scores, "below_full": short, "errors": errors, "metrics": metrics,
            "runtime_error": result.get("runtimeError", {}).get("code")}


def transfer(browser, host, path, scale):
    """The files of one visit at a device pixel ratio, with their bytes raw, as gzip and as brotli, and
    whether the page itself asked for them (the others: a service worker's, fetched for later)."""
    page = browser.page(1024, 768, scale=scale)
    asked = set()
    on_event = page.on_event

    def seen(method, params):
        if method == "Network.requestWillBeSent":
            asked.add(params["request"]["url"].split(str(host.port), 1)[-1])
        on_event(method, params)

    page.on_event = seen
    page.send("Network.enable")
    page.send("Network.setCacheDisabled", {"cacheDisabled": True})
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
    del host.log[:]
    page.navigate(host.url(path))
    if not page.wait_for("window.__zarnoProbe && window.__zarnoProbe.first !== null", 60):
        raise RuntimeError(f"{path}: no picture")
    time.sleep(2.0)   # what the page, or a service worker, fetches after the first picture
    page.close()
    files = []
    for url, _, _ in host.log:
        local = site_file(host.sites, url)
        if local is None or any(f[0] == url for f in files):
            continue
        compressible = local.endswith(COMPRESSIBLE)
        raw = os.path.getsize(local)
        files.append((url, raw, len(encoded(local, "gzip")) if compressible else raw,
                      len(encoded(local, "br")) if compressible else raw, url in asked))
    return files


def load(page, host, path, cold):
    """Navigation start to the first frame and to the first live frame, in ms."""
    # In the browser's front tab: a tab behind it paints nothing.
    page.send("Page.bringToFront")
    if cold:
        # Nothing kept: neither the HTTP cache nor a service worker and its caches.
        page.send("Network.clearBrowserCache")
        page.send("Storage.clearDataForOrigin", {"origin": host.url(""), "storageTypes": "all"})
    page.navigate(host.url(path))
    if not page.wait_for("window.__zarnoProbe && window.__zarnoProbe.first !== null", 60):
        raise RuntimeError(f"{path}: no picture")
    time.sleep(0.1)   # the largest contentful paint is reported a frame after it
    live, image = page.evaluate("[window.__zarnoProbe.first, window.__zarnoPaints.image]")
    return (min(live, image) if image is not None else live), live


def loads(browser, host, count, throttled):
    """Cold and warm loads of the game and of the bare page, alternating: {name: [(first, live), ...]}."""
    pages = {}
    for name in ("game", "bare"):
        page = browser.page(1024, 768)
        page.send("Network.enable")
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": PAINTS})
        if throttled:
            page.send("Network.emulateNetworkConditions", SLOW_NETWORK)
            page.send("Emulation.setCPUThrottlingRate", {"rate": 4})
        pages[name] = page
    times = {f"{name} {kind}": [] for name in pages for kind in ("cold", "warm")}
    for _ in range(count):
        for name, path in (("game", "/zarno/"), ("bare", "/bare/")):
            times[f"{name} cold"].append(load(pages[name], host, path, cold=True))
            times[f"{name} warm"].append(load(pages[name], host, path, cold=False))
    for page in pages.values():
        page.close()
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--lighthouse", required=True, help="lighthouse/cli/index.js")
    parser.add_argument("--loads", type=int, default=9)
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()
    bare = tempfile.mkdtemp(prefix="zarno-bare-")
    bare_site(bare)
    host = Host({"/zarno/": args.site, "/bare/": bare})
    figures = {}
    try:
        figures["lighthouse"] = {preset: lighthouse(args.lighthouse, host.url("/zarno/"), preset)
                                 for preset in ("desktop", "mobile")}
        # Lighthouse's own screens: desktop 1350 x 940 at 1, mobile 412 x 823 at 1.75.
        for preset, screen in (("desktop", (1350, 940, 1)), ("mobile", (412, 823, 1.75))):
            with Browser() as fresh:
                figures[f"paints_{preset}"] = paints(fresh, host.url("/zarno/"), *screen)
        for scale in (1, 2, 3):
            with Browser() as fresh:
                figures[f"transfer_at_{scale}"] = transfer(fresh, host, "/zarno/", scale)
        for throttled in (False, True):
            with Browser() as browser:
                figures["throttled" if throttled else "plain"] = loads(browser, host, args.loads, throttled)
    finally:
        host.close()
        shutil.rmtree(bare, ignore_errors=True)

    for preset, result in figures["lighthouse"].items():
        print(f"Lighthouse, {preset}: " + ", ".join(f"{c} {s}" for c, s in result["scores"].items())
              + (f" (runtime error {result['runtime_error']})" if result["runtime_error"] else ""))
        print("    " + ", ".join(f"{m} {v}" for m, v in result.get("metrics", {}).items()))
        seen = figures[f"paints_{preset}"]
        print(f"    in the page (DevTools protocol, Lighthouse's screen): largest contentful paints "
              f"{seen['lcp']}, cumulative layout shift {seen['shifts']:.4f}")
        for audit, score, title, value in result["below_full"]:
            print(f"    {audit}: {score:.2f} {title}{' (' + value + ')' if value else ''}")
        failed = {}
        for audit, message in result["errors"].items():
            failed.setdefault(message, []).append(audit)
        for message, audits in failed.items():
            print(f"    not scored ({message}): {', '.join(audits)}")
    print("Transfer of a first visit (1024 x 768 CSS pixels), bytes raw / gzip -9 / brotli -q 11:")
    for scale in (1, 2, 3):
        files = figures[f"transfer_at_{scale}"]
        for what, chosen in (("the page's own", [f for f in files if f[4]]),
                             ("with a service worker's", files)):
            total = [sum(f[i] for f in chosen) for i in (1, 2, 3)]
            print(f"  at a ratio of {scale}, {what}: {total[0]} / {total[1]} / {total[2]} in {len(chosen)} files")
        for url, raw, gz, br, page_asked in files:
            print(f"    {url:40} {raw:9} {gz:9} {br:9}{'' if page_asked else '  (service worker)'}")
    for kind, label in (("plain", "no throttling"), ("throttled", "CPU 4 x slower, 10 Mbit/s, 40 ms")):
        times = figures[kind]
        print(f"First frame / first live frame in ms, median of {args.loads} ({label}):")
        for load_kind in ("cold", "warm"):
            game = times[f"game {load_kind}"]
            bare_first = statistics.median(t[0] for t in times[f"bare {load_kind}"])
            first = statistics.median(t[0] for t in game)
            live = statistics.median(t[1] for t in game)
            print(f"  {load_kind}: game {first:.1f} / {live:.1f}, bare PNG page {bare_first:.1f}: "
                  f"first frame {first / bare_first:.2f} x (goal 1.1), live {live / bare_first:.2f} x (goal 1.5)")
            for name in ("game", "bare"):
                print(f"    {name} loads, first frame: {sorted(round(t[0], 1) for t in times[f'{name} {load_kind}'])}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
