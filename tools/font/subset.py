#!/usr/bin/python3
"""Writes the game's typeface: DejaVu Sans cut down to the characters of Windows-1250.

The game holds its texts as Windows-1250 bytes and draws each byte's glyph
(an undefined byte draws U+FFFD, a glyph missing from the face draws '?'), so
these characters are all the text drawing can meet. The outlines, advances and
vertical metrics stay as they are; hinting and the layout tables go, since the
rasteriser (stb_truetype) reads neither.

Run with Debian's python3 and python3-fonttools:
    tools/font/subset.py [/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf] [resources/DejaVuSans-cp1250.ttf]
"""

import os
import sys

from fontTools import subset


def characters():
    """The code points of the 256 bytes of Windows-1250, and '?'."""
    return sorted({ord(bytes([b]).decode("cp1250", errors="replace")) for b in range(256)} | {ord("?")})


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "resources", "DejaVuSans-cp1250.ttf")
    options = subset.Options()
    options.hinting = False
    options.layout_features = []
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters())
    subsetter.subset(font)
    # The same bytes for the same input: no time stamp of this run.
    font["head"].modified = font["head"].created
    subset.save_font(font, target, options)
    print(f"{target}: {os.path.getsize(target)} bytes, {len(font.getGlyphOrder())} glyphs")


if __name__ == "__main__":
    main()
