#!/usr/bin/python3
"""The bytes a first visit to the page transfers at a factor of 1, 2 and 3,
as a static host sends the site's own .gz or .br files (the pictures, WebP, as they are).

    bench/web/transfer.py [--site build/web/site]

The page's files: index.html, its stylesheet, its first script, the module's
script and the module, icon, manifest and service worker, and the pictures of
the factor (those drawn at 1 at 1, those painted for 2 or 3 there).
The service worker's own copy of the site comes from the browser's cache,
the files being kept for ever by their versions.
"""

import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# The page's files beside its modules (every other .js of the site: page/*.js, the contract, the list of pictures).
PAGE = ["index.html", "zarno.css", "zarno.js", "zarno.wasm", "zarno.ico", "zarno.webmanifest", "zarno-sw.js"]
PICTURES = ["pozadie", "lodka", "vlk", "koza", "kapusta", "znovu"]


def size(site, name, suffix):
    path = os.path.join(site, name)
    return os.path.getsize(path + suffix) if suffix and os.path.exists(path + suffix) else os.path.getsize(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(HERE, "..", "..", "build", "web", "site"))
    args = parser.parse_args()
    print(f"zarno.wasm unpacked: {os.path.getsize(os.path.join(args.site, 'zarno.wasm'))} bytes")
    for encoding, suffix in [("none", ""), ("gzip", ".gz"), ("brotli", ".br")]:
        modules = sorted(n for n in os.listdir(args.site) if n.endswith(".js") and n not in PAGE)
        page = {name: size(args.site, name, suffix) for name in PAGE + modules}
        print(f"{encoding}: the page's files {sum(page.values())} bytes ("
              + ", ".join(f"{n} {b}" for n, b in page.items()) + ")")
        for factor in (1, 2, 3):
            at = "" if factor == 1 else f"@{factor}x"
            pictures = sum(size(args.site, f"{p}{at}.webp", "") for p in PICTURES)
            print(f"  at a factor of {factor}: {sum(page.values()) + pictures} bytes in all"
                  + (f", of which the pictures for {factor} {pictures}" if pictures else ""))


if __name__ == "__main__":
    main()
