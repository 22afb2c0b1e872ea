#!/usr/bin/python3
"""What a key costs the page with a long game kept for the tab, in a headless Chromium.

    bench/web/record.py [--site build/web/site] [--keys 41] [--moves 10 100000 420000]

Builds nothing: run it after the web build. For each length, the tab keeps a
game of that many moves (the goat loaded and unloaded again and again), the
page is loaded on it, and the goat is loaded and unloaded by the game's key
entry (the page's own call for a key), each timed from the call to its
return: the command, the picture composed and the record kept. Printed: the
median and the range of those times, the characters written to the storage
per key, and whether the picture of the last frame at rest is kept.
"""

import argparse
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from chromium import Browser, StaticServer  # noqa: E402

SHOWN = "!document.getElementById('zarno').classList.contains('waiting')"
# Each key timed, and the characters the storage was handed for it.
TIME_KEYS = """((count) => {
    let written = 0;
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
        written += String(key).length + String(value).length;
        return set.call(this, key, value);
    };
    const times = [], writes = [];
    for (let i = 0; i < count; ++i) {
        written = 0;
        const t0 = performance.now();
        Module._zarno_key(i % 2 === 0 ? 0x32 : 0x30, 0, 0);
        times.push(performance.now() - t0);
        writes.push(written);
    }
    Storage.prototype.setItem = set;
    return [times, writes, sessionStorage.getItem("zarno-picture") !== null];
})"""


def record_of(moves):
    """A game of `moves` moves that the rules allow, all of them made."""
    words = ["goat" if i % 2 == 0 else "unload" for i in range(moves)]
    return f"zarno-game/1 PPPP {moves} " + " ".join(words)


def key_costs(browser, server, moves, keys):
    page = browser.page(1024, 768)
    page.navigate(server.url("/zarno/"))
    if not page.wait_for(SHOWN, 30):
        raise RuntimeError("the game did not start")
    page.evaluate(f"sessionStorage.clear(); sessionStorage.setItem('zarno-game', {record_of(moves)!r})")
    page.navigate(server.url("/zarno/"))
    if not page.wait_for(SHOWN, 60):
        raise RuntimeError(f"the game of {moves} moves did not start: {page.console_errors}")
    times, writes, picture = page.evaluate(f"{TIME_KEYS}({keys})")
    page.close()
    return times, writes, picture


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--keys", type=int, default=41)
    parser.add_argument("--moves", type=int, nargs="+", default=[10, 100000, 420000])
    args = parser.parse_args()
    with StaticServer({"/zarno/": args.site}) as server, Browser() as browser:
        for moves in args.moves:
            times, writes, picture = key_costs(browser, server, moves, args.keys)
            print(f"{moves:>7} moves kept ({len(record_of(moves)):,} characters): a key "
                  f"{statistics.median(times):.3f} ms median ({min(times):.3f}-{max(times):.3f}, {len(times)} keys), "
                  f"{statistics.median(writes):,.0f} characters written to the storage (at most {max(writes):,}); "
                  f"picture {'kept' if picture else 'not kept'}")


if __name__ == "__main__":
    main()
