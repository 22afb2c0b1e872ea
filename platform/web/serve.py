#!/usr/bin/python3
"""Serves the game's site on this machine as a static host should.

Usage: serve.py FOLDER PORT   (0: any free port; the address is printed)

Each file is sent as the .br or .gz beside it when the browser takes that
encoding (Content-Encoding, Vary: Accept-Encoding; an encoding with q=0 is
refused, names in any case); a file asked for with its version (name?v=...)
may be kept for a year, the page and the service worker are asked for anew
each time (Cache-Control), and every answer carries an ETag that a later
If-None-Match is answered with 304 for. Every answer carries the page's
security policy as a header (the one its index.html names in a meta, which
a meta cannot carry: frame-ancestors 'self', no framing by another site),
X-Content-Type-Options: nosniff and Referrer-Policy: no-referrer. Only files inside FOLDER are sent: a
path with a NUL byte is a bad request (400), a link leading out of the
folder and a folder without its index.html are not found (404), and a
connection that sends nothing for 10 seconds is closed.

Python's http.server does the HTTP; what it leaves to its handler (which
file a path is, and the headers above) is here, as no well-kept server in
Debian sends precompressed files without a configuration of its own.
"""

import email.utils
import functools
import html
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
         ".wasm": "application/wasm", ".png": "image/png", ".webp": "image/webp",
         ".ico": "image/vnd.microsoft.icon", ".webmanifest": "application/manifest+json"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
IDLE_SECONDS = 10
# Only pages of this site may frame it.
FRAMING = "frame-ancestors 'self'"


def page_policy(folder):
    """The security policy of the site's index.html (its meta http-equiv), with the framing rule a meta
    cannot carry; the framing rule alone where the page names none."""
    try:
        with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
            page = f.read()
    except OSError:
        page = ""
    meta = re.search(r'<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"', page, re.IGNORECASE)
    return "; ".join(([html.unescape(meta.group(1)).strip().rstrip(";")] if meta else []) + [FRAMING])


def accepted_encodings(header):
    """The content codings an Accept-Encoding header takes (q above 0), by lower-case name; "*" for any other."""
    taken, refused = set(), set()
    for item in header.split(","):
        name, *params = [part.strip() for part in item.split(";")]
        if not name:
            continue
        q = 1.0
        for param in params:
            key, _, value = param.partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        (taken if q > 0 else refused).add(name.lower())
    if "*" in taken:
        taken |= {name for name, _ in ENCODINGS if name not in refused}
    return taken


def etag_matches(header, etag):
    """Whether If-None-Match names this entity tag (compared weakly, as that header is)."""
    if header.strip() == "*":
        return True
    strip = lambda tag: tag.strip().removeprefix("W/")  # noqa: E731
    return strip(etag) in {strip(tag) for tag in header.split(",")}


class Handler(http.server.SimpleHTTPRequestHandler):
    # A connection that sends nothing (no request, or no more of one) for this long is closed.
    timeout = IDLE_SECONDS
    # The security policy every answer carries (page_policy).
    policy = FRAMING

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Referrer-Policy", "no-referrer")
        super().end_headers()

    def log_message(self, *args):
        pass

    def site_file(self):
        """The file a request's path names inside the folder, or an HTTP error code."""
        raw = urllib.parse.urlsplit(self.path).path
        if "\0" in urllib.parse.unquote(raw):
            return 400
        path = self.translate_path(self.path)
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        if os.path.commonpath([root, real]) != root:
            return 404                # a link out of the site
        if os.path.isdir(real):
            if not raw.endswith("/"):
                return 301            # to the folder's own address, as a static host does
            real = os.path.join(real, "index.html")
        if not os.path.isfile(real):
            return 404                # nor is a folder ever listed
        return real

    def send_head(self):
        found = self.site_file()
        if found == 301:
            parts = urllib.parse.urlsplit(self.path)
            self.send_response(301)
            self.send_header("Location", urllib.parse.urlunsplit(parts._replace(path=parts.path + "/")))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if isinstance(found, int):
            self.send_error(found)
            return None
        path = found
        kind = TYPES.get(os.path.splitext(path)[1], "application/octet-stream")
        accepted = accepted_encodings(self.headers.get("Accept-Encoding", ""))
        sent, encoding = path, None
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix):
                sent, encoding = path + suffix, name
                break
        body = open(sent, "rb")
        stat = os.fstat(body.fileno())
        # One tag for each file as sent, its encoding's own.
        etag = f'"{stat.st_size:x}-{stat.st_mtime_ns:x}{"-" + encoding if encoding else ""}"'
        versioned = "?v=" in self.path
        fresh = etag_matches(self.headers.get("If-None-Match", ""), etag) if "If-None-Match" in self.headers else False
        self.send_response(304 if fresh else 200)
        self.send_header("ETag", etag)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if versioned else "no-cache")
        if fresh:
            body.close()
            self.end_headers()
            return None
        self.send_header("Content-Type", kind)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.end_headers()
        return body


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(Handler, directory=folder)
    Handler.policy = page_policy(folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as httpd:
        print(f"Serving the game on http://127.0.0.1:{httpd.server_address[1]}/ (Ctrl+C ends)", flush=True)
        httpd.serve_forever()


if __name__ == "__main__":
    main()
