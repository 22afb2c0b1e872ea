#!/usr/bin/python3
"""Serves the game's site on this machine as a static host should.

Usage: serve.py FOLDER PORT   (0: any free port; the address is printed)

Each file is sent as the .br or .gz beside it when the browser takes that
encoding (Content-Encoding, Vary: Accept-Encoding); a file asked for with its
version (name?v=...) may be kept for a year, the page and the service worker
are asked for anew each time (Cache-Control).
"""

import functools
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
         ".wasm": "application/wasm", ".png": "image/png", ".ico": "image/vnd.microsoft.icon",
         ".webmanifest": "application/manifest+json"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's own address
            path = os.path.join(path, "index.html")
        kind = TYPES.get(os.path.splitext(path)[1])
        if kind is None or not os.path.isfile(path):
            return super().send_head()
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        sent, encoding = path, None
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix):
                sent, encoding = path + suffix, name
                break
        body = open(sent, "rb")
        self.send_response(200)
        self.send_header("Content-Type", kind)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
        versioned = "?v=" in self.path
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if versioned else "no-cache")
        self.end_headers()
        return body


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as httpd:
        print(f"Serving the game on http://127.0.0.1:{httpd.server_address[1]}/ (Ctrl+C ends)", flush=True)
        httpd.serve_forever()


if __name__ == "__main__":
    main()
