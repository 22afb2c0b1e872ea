#!/usr/bin/python3
"""Writes a BMP picture as a PNG of the same pixels, for the page's module.

Usage: png.py PICTURE.bmp OUT.png
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as picture:
    # The same RGB pixels, compressed as tightly as PIL's deflate makes them; no time or other metadata.
    picture.convert("RGB").save(sys.argv[2], "PNG", optimize=True)
