#!/usr/bin/python3
"""Render the game's pictures from the SVG sources in resources/art/.

Needs (Debian packages): librsvg2-bin (rsvg-convert), python3-pil,
python3-numpy, python3-fonttools, fonts-dejavu-core.

Run from anywhere:  /usr/bin/python3 tools/art/render.py
Add --preview DIR to also write enlarged PNG previews and composed scenes
there (for looking at the result; not committed).

Writes, in resources/:
  pozadie.bmp (640x480), lodka.bmp (91x90), vlk.bmp, koza.bmp,
  kapusta.bmp (81x79), znovu.bmp (66x33), zarno.ico (the boat, 91x90) and
  icons/hicolor/<N>x<N>/apps/zarno.png for N in 48, 64, 128, 256;
  and, through icons.py, the icon at the sizes desktops ask for.

The output is a pure function of the sources: no timestamps, fixed order,
so rendering twice gives the same bytes.

Sprites are drawn with white as the see-through colour.  The renderer
therefore snaps every anti-aliased sprite pixel to either the figure or
pure white (alpha threshold), paints the figure's outermost pixels in the
outline colour so no pale fringe can show against grass or water, and
keeps pure white out of the figure except in the holes the source leaves
on purpose (the wolf's mouth and legs, the goat's leg slits).
"""

import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART = os.path.join(ROOT, "resources", "art")
OUT = os.path.join(ROOT, "resources")
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

WHITE = (255, 255, 255)
OUTLINE = (16, 16, 16)

# name, size; the sprites are see-through where white
SPRITES = [("lodka", 91, 90), ("vlk", 81, 79), ("koza", 81, 79), ("kapusta", 81, 79)]
ICON_SIZES = [48, 64, 128, 256]


def rsvg(svg_path, width, height):
    """Render an SVG file to an RGBA array (straight alpha)."""
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "out.png")
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height),
                        "-f", "png", "-o", png, svg_path], check=True)
        with Image.open(png) as im:
            return np.array(im.convert("RGBA"))


def bmp_bytes(rgb):
    """An uncompressed 24-bit bottom-up BMP of an HxWx3 uint8 array."""
    h, w, _ = rgb.shape
    row = (w * 3 + 3) & ~3
    body = bytearray()
    for y in range(h - 1, -1, -1):
        line = rgb[y, :, ::-1].tobytes()  # BGR
        body += line + b"\0" * (row - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(body), 0, 0, 14 + len(info))
    return head + info + bytes(body)


def ico_bytes(rgb):
    """A one-image ICO: 24-bit XOR pixels and an all-zero AND mask."""
    h, w, _ = rgb.shape
    row = (w * 3 + 3) & ~3
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        line = rgb[y, :, ::-1].tobytes()
        xor += line + b"\0" * (row - len(line))
    mask_row = ((w + 31) // 32) * 4
    mask = bytes(mask_row * h)
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    dib = info + bytes(xor) + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 24, len(dib), 6 + 16)
    return icondir + entry + dib


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def snap_sprite(rgba):
    """Turn an anti-aliased RGBA rendering into a sprite on pure white."""
    alpha = rgba[:, :, 3]
    fig = alpha >= 128
    rgb = rgba[:, :, :3].copy()
    # Pixels just inside the figure's edge get the outline colour; pixels
    # on the picture's own border count as inside (the goat fills it).
    pad = np.pad(fig, 1, mode="edge")
    inner = pad[:-2, 1:-1] & pad[2:, 1:-1] & pad[1:-1, :-2] & pad[1:-1, 2:]
    edge = fig & ~inner
    rgb[edge] = OUTLINE
    # Pure white stays reserved for the see-through colour.
    white_inside = fig & np.all(rgb == 255, axis=2)
    rgb[white_inside] = (250, 250, 250)
    rgb[~fig] = WHITE
    return rgb


def flatten(rgba):
    """Composite an RGBA rendering over white (for the opaque pictures)."""
    a = rgba[:, :, 3:4].astype(np.float64) / 255.0
    out = rgba[:, :, :3].astype(np.float64) * a + 255.0 * (1.0 - a)
    return np.clip(np.rint(out), 0, 255).astype(np.uint8)


def word_path(text, left, right, cap_top, baseline):
    """SVG path data of text in DejaVu Sans Bold, fitted so that the ink
    spans x left..right and the capitals y cap_top..baseline."""
    font = TTFont(BOLD_FONT)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    cap = 1493  # DejaVu Sans Bold capital height in font units
    scale = (baseline - cap_top) / cap
    names = [cmap[ord(c)] for c in text]
    bounds = []
    for n in names:
        bp = BoundsPen(glyphs)
        glyphs[n].draw(bp)
        bounds.append(bp.bounds)
    advances = [glyphs[n].width for n in names]
    natural = sum(advances[:-1]) + bounds[-1][2] - bounds[0][0]
    # squeeze the letters a little and close up the spacing to fit the plate
    xscale = 0.9
    gaps = len(names) - 1
    track = ((right - left) / (scale * xscale) - natural) / gaps
    pen = SVGPathPen(glyphs)
    x = -bounds[0][0]
    for n, adv in zip(names, advances):
        # font units, y up -> pixels, y down
        t = (scale * xscale, 0, 0, -scale, left + x * scale * xscale, baseline)
        glyphs[n].draw(TransformPen(pen, t))
        x += adv + track
    return pen.getCommands()


def render_znovu():
    with open(os.path.join(ART, "znovu.svg"), encoding="utf-8") as f:
        svg = f.read()
    # letters: ink x 4..60 inclusive, capital rows 9..23 (baseline row 23)
    d = word_path("Znovu", 4.0, 61.0, 9.0, 24.0)
    svg = svg.replace("WORD_PATH", d)
    with tempfile.TemporaryDirectory() as tmp:
        p = os.path.join(tmp, "znovu.svg")
        with open(p, "w", encoding="utf-8") as f:
            f.write(svg)
        rgba = rsvg(p, 66, 33)
    rgb = flatten(rgba)
    # The plate is see-through only in its four rounded corners, 2x2 each.
    h, w, _ = rgb.shape
    keep = np.ones((h, w), bool)
    for y0 in (0, h - 2):
        for x0 in (0, w - 2):
            keep[y0:y0 + 2, x0:x0 + 2] = False
    white = np.all(rgb == 255, axis=2)
    rgb[white & keep] = (250, 250, 250)
    rgb[~keep] = WHITE
    return rgb


def render_all():
    out = {}
    out["pozadie"] = flatten(rsvg(os.path.join(ART, "pozadie.svg"), 640, 480))
    for name, w, h in SPRITES:
        out[name] = snap_sprite(rsvg(os.path.join(ART, name + ".svg"), w, h))
    out["znovu"] = render_znovu()
    return out


def icon_png(boat, size):
    h, w, _ = boat.shape
    square = np.full((w, w, 3), 255, np.uint8)
    top = (w - h) // 2
    square[top:top + h] = boat
    im = Image.fromarray(square, "RGB").resize((size, size), Image.LANCZOS)
    return im


def save_all(pics):
    for name in ["pozadie", "lodka", "vlk", "koza", "kapusta", "znovu"]:
        write(os.path.join(OUT, name + ".bmp"), bmp_bytes(pics[name]))
    write(os.path.join(OUT, "zarno.ico"), ico_bytes(pics["lodka"]))
    for n in ICON_SIZES:
        path = os.path.join(OUT, "icons", "hicolor", f"{n}x{n}", "apps", "zarno.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        icon_png(pics["lodka"], n).save(path, "PNG", optimize=False)


def blit(canvas, sprite, x, y):
    """Draw a sprite the way the game does: every pixel whose colour differs
    from the lower-left one is copied."""
    key = sprite[-1, 0]
    h, w, _ = sprite.shape
    ch, cw, _ = canvas.shape
    for sy in range(h):
        cy = y + sy
        if not 0 <= cy < ch:
            continue
        for sx in range(w):
            cx = x + sx
            if 0 <= cx < cw and tuple(sprite[sy, sx]) != tuple(key):
                canvas[cy, cx] = sprite[sy, sx]


def previews(pics, where):
    from PIL import ImageDraw, ImageFont
    os.makedirs(where, exist_ok=True)
    for name in ["lodka", "vlk", "koza", "kapusta", "znovu"]:
        im = Image.fromarray(pics[name])
        im.resize((im.width * 4, im.height * 4), Image.NEAREST).save(
            os.path.join(where, name + "_x4.png"))
    # the standard layout, a crossing half way, and a won game
    scenes = {
        "layout": [("lodka", 360, 225), ("vlk", 350, 125), ("koza", 430, 125),
                   ("kapusta", 390, 145)],
        "crossing": [("vlk", 350, 125), ("kapusta", 390, 145),
                     ("lodka", 250, 210), ("koza", 242, 198)],
        "won": [("lodka", 140, 195), ("vlk", 110, 295), ("koza", 190, 295),
                ("kapusta", 150, 315)],
    }
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20)
    for scene, items in scenes.items():
        canvas = pics["pozadie"].copy()
        for name, x, y in items:
            blit(canvas, pics[name], x, y)
        blit(canvas, pics["znovu"], 565, 443)
        im = Image.fromarray(canvas)
        if scene == "won":
            ImageDraw.Draw(im).text((40, 444), "NÁKLAD SA PODARILO PREVIEZŤ",
                                    fill=(255, 0, 0), font=font)
        im.save(os.path.join(where, scene + ".png"))
        im.resize((1280, 960), Image.NEAREST).save(os.path.join(where, scene + "_x2.png"))


def main(argv):
    pics = render_all()
    save_all(pics)
    import icons  # here, not above: icons.py takes its helpers from this module
    icons.save_all(ico_bytes(pics["lodka"]))  # zarno.ico's image leads the Windows icon
    if len(argv) >= 3 and argv[1] == "--preview":
        previews(pics, argv[2])


if __name__ == "__main__":
    main(sys.argv)
