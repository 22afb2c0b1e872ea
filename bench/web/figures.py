#!/usr/bin/python3
"""Figures of the game's page in a headless Chromium (and its crossings in Firefox ESR too).

    bench/web/figures.py [--site build/web/site] [--loads 9] [--crossings 5]

Builds nothing: run it after the web build (bench/web/run.sh builds and runs it).
- bytes: every file the page asks for, compressed as the static server (platform/web/serve.py: the site's .br or .gz)
  sends it, at a device pixel ratio of 1 and of 2 (where the page also fetches
  the pictures painted for 2);
- first frame: from navigation start to the first picture drawn on the canvas,
  median of several loads each with an empty cache, beside a bare page that
  draws a 633 x 478 PNG of the same picture on a canvas the same way; and the
  game's first frame at a ratio of 2;
- present: the time of the page's putImageData of a changed frame, and of the
  whole timeout callback that repaints and presents it, during crossings;
- crossing: from the release of the click on the ferryman to the docked frame,
  with the page's wake-ups (timeout callbacks and messages) on the way, in
  Chromium and, with the probe put in once the game shows, in Debian's
  Firefox ESR (tests/web/firefox.py; --skip-firefox leaves it out); and in
  Chromium on a phone's screen (390 x 844 CSS pixels at a ratio of 3) with
  the CPU throttled 4 and 6 times;
- memory: the module's memory at ratios 1, 2 and 3, and over turns of a phone.
"""

import argparse
import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from chromium import Browser, StaticServer  # noqa: E402
from harness.compose import Composer, State  # noqa: E402
from harness.zones import Zones  # noqa: E402
from PIL import Image  # noqa: E402

# Records when the canvas first got a picture, every putImageData with its
# duration, and the releases of the pointer.
PROBE = r"""
(() => {
    const probe = { first: null, puts: [], releases: [], wakeups: 0 };
    window.__zarnoProbe = probe;
    // Every callback of a timeout and every message posted to a port: the page's wake-ups.
    const setTimeout0 = window.setTimeout;
    window.setTimeout = function (f, ...rest) {
        return setTimeout0.call(window, function () { probe.wakeups++; return f.apply(this, arguments); }, ...rest);
    };
    const post0 = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function () { probe.wakeups++; return post0.apply(this, arguments); };
    const put0 = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function () {
        const t0 = performance.now();
        const r = put0.apply(this, arguments);
        const t1 = performance.now();
        if (probe.first === null) probe.first = t1;
        // The rows put: the dirty rectangle's when one is given.
        probe.puts.push([t0, t1 - t0, arguments.length > 6 ? arguments[6] : arguments[0].height]);
        return r;
    };
    const draw0 = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function () {
        const r = draw0.apply(this, arguments);
        if (probe.first === null) probe.first = performance.now();
        return r;
    };
    window.addEventListener("pointerup", () => probe.releases.push(performance.now()), true);
})();
"""

BARE_HTML = """<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'self'; img-src 'self'; style-src 'self'">
<title>bare</title><link rel="stylesheet" href="bare.css"><script src="bare.js" defer></script></head>
<body><canvas id="zarno" width="633" height="478"></canvas></body></html>
"""
BARE_CSS = "html,body{margin:0;height:100%;overflow:hidden}body{display:flex;align-items:center;justify-content:center}"
BARE_JS = """const c = document.getElementById("zarno"), x = c.getContext("2d", { alpha: false }), i = new Image();
i.onload = () => x.drawImage(i, 0, 0); i.src = "first.png";
"""


def bare_site(folder):
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(BARE_HTML)
    with open(os.path.join(folder, "bare.css"), "w") as f:
        f.write(BARE_CSS)
    with open(os.path.join(folder, "bare.js"), "w") as f:
        f.write(BARE_JS)
    Image.fromarray(Composer(os.path.join(ROOT, "resources")).client(State())).save(
        os.path.join(folder, "first.png"), optimize=True)


def open_page(browser, server, path, scale=1):
    page = browser.page(1024, 768, scale=scale)
    page.send("Network.enable")
    page.send("Network.setCacheDisabled", {"cacheDisabled": True})
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
    page.navigate(server.url(path))
    if not page.wait_for("window.__zarnoProbe && window.__zarnoProbe.first !== null", 30):
        raise RuntimeError(f"{path}: no picture")
    return page


def transferred(browser, server, scale):
    del server.log[:]
    page = open_page(browser, server, "/zarno/", scale)
    time.sleep(0.5)
    page.close()
    return list(server.log)


def first_frame(browser, server, path, scale=1):
    page = open_page(browser, server, path, scale)
    first = page.evaluate("window.__zarnoProbe.first")
    page.close()
    return first


def crossings(browser, server, count):
    return crossings_on(open_page(browser, server, "/zarno/"), count)


def firefox_crossings(server, count):
    """The crossings in Debian's Firefox ESR (WebDriver BiDi): the probe is put in once the game shows."""
    import firefox
    with firefox.Browser() as browser:
        page = browser.page(1024, 768)
        page.navigate(server.url("/zarno/"))
        if not page.wait_for("document.body && !document.body.classList.contains('starting')", 30):
            raise RuntimeError("Firefox: the game did not start")
        page.evaluate(PROBE)
        return crossings_on(page, count)


def crossings_on(page, count):
    """Crossings back and forth: from the release of the click on the ferryman to the end of the
    docked frame's putImageData, with every put's time and rows; and the ticks' whole callbacks."""
    box = page.canvas_box()
    shown = box["width"] / 633
    # The ferryman of the right bank and of the left, from the window definition.
    zones = Zones()
    wrap = """(() => {
        const steps = [];
        window.__zarnoSteps = steps;
        const tick0 = Module["_zarno_timeout"];
        Module["_zarno_timeout"] = function () {
            const puts = window.__zarnoProbe.puts.length;
            const t0 = performance.now();
            const r = tick0.apply(this, arguments);
            const t1 = performance.now();
            if (window.__zarnoProbe.puts.length > puts) steps.push(t1 - t0);  // the ticks that presented
            return r;
        };
    })()"""
    results = []
    for i in range(count):
        if i == 1:
            # After the first crossing the module's export is bound for good, and can be wrapped.
            page.evaluate(wrap)
        zone = zones.point("PravyChodImg" if i % 2 == 0 else "LavyChodImg")
        x, y = box["left"] + (zone[0] + 0.5) * shown, box["top"] + (zone[1] + 0.5) * shown
        page.evaluate("window.__zarnoProbe.puts.length = 0; window.__zarnoProbe.releases.length = 0; "
                      "window.__zarnoProbe.wakeups = 0")
        page.mouse("mousePressed", x, y)
        page.mouse("mouseReleased", x, y)
        time.sleep(2.2)
        probe = page.evaluate("window.__zarnoProbe")
        release = probe["releases"][0]
        puts = probe["puts"]
        results.append({"crossing_ms": puts[-1][0] + puts[-1][1] - release, "frames": len(puts),
                        "put_ms": [p[1] for p in puts], "rows": [p[2] for p in puts],
                        "wakeups": probe["wakeups"]})
        time.sleep(0.7)
    steps = page.evaluate("window.__zarnoSteps") or []
    return results, steps


def throttled_crossings(browser, server, rate, count):
    """Crossings on a phone's screen (390 x 844 at 3), the CPU throttled `rate` times."""
    page = browser.page(390, 844, scale=3)
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
    page.send("Emulation.setCPUThrottlingRate", {"rate": rate})
    page.navigate(server.url("/zarno/"))
    if not page.wait_for("window.__zarnoProbe && window.__zarnoProbe.first !== null && "
                         "!document.body.classList.contains('starting')", 60):
        raise RuntimeError("throttled: no picture")
    results, _ = crossings_on(page, count)
    page.close()
    return results


def module_memory(server):
    """The module's memory (MiB) once the game shows at ratios 1, 2 and 3 (1400 x 1100 CSS pixels, each in a
    fresh browser), and at 2 before and after each of three turns of the phone to 3 and back."""
    mib = "HEAPU8.buffer.byteLength / 1048576"
    shown = "!document.getElementById('zarno').classList.contains('waiting')"
    at = {}
    for ratio in (1, 2, 3):
        with Browser() as fresh:
            page = fresh.page(1400, 1100, scale=ratio)
            page.navigate(server.url("/zarno/"))
            page.wait_for(shown, 30)
            time.sleep(0.5)
            at[ratio] = page.evaluate(mib)
    with Browser() as fresh:
        page = fresh.page(1400, 1100, scale=2)
        page.navigate(server.url("/zarno/"))
        page.wait_for(shown, 30)
        time.sleep(0.5)
        turns = [page.evaluate(mib)]
        for _ in range(3):
            for ratio in (3, 2):
                page.send("Emulation.setDeviceMetricsOverride", {"width": 2800 // ratio, "height": 2200 // ratio,
                                                                 "deviceScaleFactor": ratio, "mobile": False})
                page.wait_for(f"document.getElementById('zarno').width === {633 * ratio}", 10)
                time.sleep(0.8)
                turns.append(page.evaluate(mib))
    return {"at": at, "turns": turns}


def present_profile(browser, server, count):
    """Sampled time of presenting, inclusive, per presented frame, in a build that keeps function names."""
    page = open_page(browser, server, "/named/")
    box = page.canvas_box()
    zones = Zones()
    page.send("Profiler.enable")
    page.send("Profiler.setSamplingInterval", {"interval": 25})
    page.evaluate("window.__zarnoProbe.puts.length = 0")
    page.send("Profiler.start")
    for i in range(count):
        x, y = zones.point("PravyChodImg" if i % 2 == 0 else "LavyChodImg")
        page.mouse("mousePressed", box["left"] + x + 0.5, box["top"] + y + 0.5)
        page.mouse("mouseReleased", box["left"] + x + 0.5, box["top"] + y + 0.5)
        time.sleep(2.0)
    profile = page.send("Profiler.stop")["profile"]
    frames = len(page.evaluate("window.__zarnoProbe.puts"))
    nodes = {n["id"]: n for n in profile["nodes"]}
    samples = {}
    for node in profile["samples"]:
        samples[node] = samples.get(node, 0) + 1
    deltas = profile["timeDeltas"]
    sample_us = statistics.mean(deltas[1:]) if len(deltas) > 1 else 25

    def inclusive(node_id):
        node = nodes[node_id]
        return samples.get(node_id, 0) + sum(inclusive(c) for c in node.get("children", []))

    def total(name):
        return sum(inclusive(i) for i, n in nodes.items() if n["callFrame"]["functionName"].startswith(name))

    step = total("zarno_timeout")
    present = total("TWebBackend::Present")
    page.close()
    return {"frames": frames, "sample_us": sample_us,
            "present_ms": present * sample_us / 1000 / frames, "step_ms": step * sample_us / 1000 / frames}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--loads", type=int, default=9)
    parser.add_argument("--crossings", type=int, default=6)
    parser.add_argument("--named-site", help="the same site built with function names (--profiling-funcs), "
                        "for the sampled time of presenting")
    parser.add_argument("--json", help="also write the figures here")
    parser.add_argument("--skip-firefox", action="store_true", help="time the crossings in Chromium only")
    args = parser.parse_args()
    bare = tempfile.mkdtemp(prefix="zarno-bare-")
    bare_site(bare)
    figures = {}
    sites = {"/zarno/": args.site, "/bare/": bare}
    if args.named_site:
        sites["/named/"] = args.named_site
    with StaticServer(sites) as server, Browser() as browser:
        for scale in (1, 2):
            with Browser() as fresh:  # no favicon or anything else kept from an earlier load
                figures[f"bytes_at_{scale}"] = transferred(fresh, server, scale)
        game, plain, dense = [], [], []
        for _ in range(args.loads):  # alternate, so all see the same machine load
            game.append(first_frame(browser, server, "/zarno/"))
            plain.append(first_frame(browser, server, "/bare/"))
            dense.append(first_frame(browser, server, "/zarno/", 2))
        figures["first_frame_ms"] = game
        figures["bare_first_frame_ms"] = plain
        figures["first_frame_at_2_ms"] = dense
        results, steps = crossings(browser, server, args.crossings)
        figures["crossings"] = results
        figures["steps_ms"] = steps
        for rate in (4, 6):
            figures[f"crossings_cpu_{rate}"] = throttled_crossings(browser, server, rate, args.crossings)
        figures["memory"] = module_memory(server)
        if not args.skip_firefox:
            figures["firefox_crossings"], _ = firefox_crossings(server, args.crossings)
        if args.named_site:
            figures["profile"] = present_profile(browser, server, args.crossings)
    print("Bytes transferred (brotli or gzip, as serve.py sent them):")
    for scale, goal in ((1, 350_000), (2, 800_000)):
        log = figures[f"bytes_at_{scale}"]
        total = sum(n for _, n in log)
        print(f"  at a device pixel ratio of {scale}: {total} bytes in all (goal {goal}: "
              f"{'met' if total <= goal else 'NOT met'}); pictures for dense screens "
              f"{sum(n for path, n in log if '@' in path)} bytes in {sum('@' in path for path, _ in log)} files")
        for path, n in log:
            print(f"    {path:28} {n:8}")
    g, b = statistics.median(figures["first_frame_ms"]), statistics.median(figures["bare_first_frame_ms"])
    print(f"First frame after navigation start, median of {args.loads}: game {g:.1f} ms, bare PNG page {b:.1f} ms, "
          f"ratio {g / b:.2f}")
    print(f"  game loads: {sorted(round(t, 1) for t in figures['first_frame_ms'])}")
    print(f"  bare loads: {sorted(round(t, 1) for t in figures['bare_first_frame_ms'])}")
    d = statistics.median(figures["first_frame_at_2_ms"])
    print(f"First frame at a device pixel ratio of 2, median of {args.loads}: {d:.1f} ms "
          f"({d / b:.2f} x the bare page at 1)")
    puts = [ms for r in results for ms, rows in zip(r["put_ms"], r["rows"]) if rows < 478]
    print(f"putImageData of a crossing frame ({len(puts)} frames, rows {min(r for c in results for r in c['rows'])}-"
          f"{max(r for c in results for r in c['rows'])}): median {statistics.median(puts):.3f} ms, "
          f"mean {statistics.mean(puts):.3f} ms, max {max(puts):.3f} ms")
    print(f"Whole timeout callback (repaint, compose, present; {len(steps)} ticks): median "
          f"{statistics.median(steps):.3f} ms, mean {statistics.mean(steps):.3f} ms, max {max(steps):.3f} ms")
    if "profile" in figures:
        f = figures["profile"]
        print(f"Sampled ({f['sample_us']:.0f} us) over {f['frames']} crossing frames, per frame: present "
              f"(compose, compare, convert, putImageData) {f['present_ms']:.3f} ms; whole tick {f['step_ms']:.3f} ms")
    def crossing_line(what, runs):
        cross = [r["crossing_ms"] for r in runs]
        print(f"Crossing {what}, release to docked frame ({len(cross)}): {', '.join(f'{c:.1f}' for c in cross)} ms; "
              f"min {min(cross):.1f}, median {statistics.median(cross):.1f}, max {max(cross):.1f} ms; "
              f"frames {[r['frames'] for r in runs]}, wake-ups {[r['wakeups'] for r in runs]}")

    memory = figures["memory"]
    print("The module's memory: " + ", ".join(f"{m:.1f} MiB at {r}" for r, m in memory["at"].items())
          + "; at 2, then after each turn to 3 and back: " + ", ".join(f"{m:.1f}" for m in memory["turns"]) + " MiB")
    crossing_line("in Chromium, 1024 x 768 at 1", results)
    for rate in (4, 6):
        crossing_line(f"in Chromium, 390 x 844 at 3, CPU throttled {rate} x", figures[f"crossings_cpu_{rate}"])
    if "firefox_crossings" in figures:
        crossing_line("in Firefox ESR, 1024 x 768 at 1", figures["firefox_crossings"])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
