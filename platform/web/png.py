#!/usr/bin/python3
"""Writes a picture (a BMP for the page's module, a PPM for its poster) as a PNG of the same pixels.

Usage: png.py PICTURE OUT.png
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as picture:
    # The same RGB pixels, compressed as tightly as PIL's deflate makes them; no time or other metadata.
    picture.convert("RGB").save(sys.argv[2], "PNG", optimize=True)
