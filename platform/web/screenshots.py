#!/usr/bin/python3
"""The web app manifest's screenshots, made from the game's own first picture (at 1 and at 2, binary PPMs
written by tools/first/FirstPicture.cpp): a wide one, the picture at 2 as the game shows it, and a narrow
one, the picture at 1 on a phone's upright screen of the page's colour, where the page places it.

Usage: screenshots.py PICTURE-1.ppm PICTURE-2.ppm WIDE.png NARROW.png
"""

import sys

from PIL import Image

PAGE = (0xF0, 0xF0, 0xF0)    # the page around the picture (zarno.css)


def main():
    one, two, wide, narrow = sys.argv[1:5]
    with Image.open(two) as picture:
        picture.convert("RGB").save(wide, optimize=True)
    with Image.open(one) as picture:
        # An upright screen as wide as the picture, 9 by 16 (Site.cmake names the same size in the manifest).
        size = (picture.width, picture.width * 16 // 9)
        screen = Image.new("RGB", size, PAGE)
        screen.paste(picture.convert("RGB"), (0, (size[1] - picture.height) // 2))
        screen.save(narrow, optimize=True)


if __name__ == "__main__":
    main()
