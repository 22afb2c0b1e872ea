#!/usr/bin/python3
"""Writes one of the game's pictures (a BMP drawn at 1, or a PNG painted for a
dense screen) as the page's file of it: lossless WebP, where every pixel of the
picture's transparent colour (its lower-left pixel, as the game keys it) is
fully transparent and every other pixel opaque with its own colour. The browser
shows such a file, laid over the background, as the game draws it keyed; the
page gives the transparent pixels their colour back before the game takes the
picture. Checked by decoding the file again.

Prints the picture's width, height and transparent colour (RRGGBB, hex).

Usage: picture.py PICTURE OUT.webp CWEBP
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

source, out, cwebp = sys.argv[1:4]
with Image.open(source) as opened:
    picture = opened.convert("RGB")
width, height = picture.size
key = picture.getpixel((0, height - 1))
# Opaque wherever some channel differs from the key's.
red, green, blue = ImageChops.difference(picture, Image.new("RGB", picture.size, key)).split()
alpha = ImageChops.lighter(ImageChops.lighter(red, green), blue).point(lambda v: 255 if v else 0)
keyed = picture.copy()
keyed.putalpha(alpha)
with tempfile.TemporaryDirectory() as folder:
    staged = os.path.join(folder, "keyed.png")
    keyed.save(staged, "PNG")
    # Lossless at the smallest; the colour under a transparent pixel may change (the page gives it back).
    subprocess.run([cwebp, "-quiet", "-lossless", "-z", "9", "-metadata", "none", staged, "-o", out], check=True)
with Image.open(out) as written:
    again = written.convert("RGBA")
if again.getchannel("A").tobytes() != alpha.tobytes() or \
        ImageChops.multiply(again.convert("RGB"), Image.merge("RGB", [alpha] * 3)).tobytes() != \
        ImageChops.multiply(picture, Image.merge("RGB", [alpha] * 3)).tobytes():
    sys.exit(f"{out}: the WebP file does not hold the pixels of {source}")
print(f"{width} {height} {key[0]:02X}{key[1]:02X}{key[2]:02X}")
