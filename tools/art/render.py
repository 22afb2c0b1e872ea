#!/usr/bin/python3
"""Render the game's pictures from the SVG sources in resources/art/.

Needs (Debian packages): librsvg2-bin (rsvg-convert), python3-pil,
python3-numpy, python3-fonttools, fonts-dejavu-core, zopfli
(zopflipng).

Run from anywhere:  /usr/bin/python3 tools/art/render.py
Add --preview DIR to also write enlarged PNG previews and composed scenes
there (for looking at the result; not committed).

Writes, in resources/:
  pozadie.bmp (640x480), lodka.bmp (91x90), vlk.bmp, koza.bmp,
  kapusta.bmp (81x79), znovu.bmp (66x33), zarno.ico (the boat, 91x90);
  and for the dense screens, for s in 2 and 3, NAME@<s>x.png of each of
  the six pictures at s times the size, painted from the same sources at
  that size (not the 1x pixels enlarged), 24-bit RGB PNG by the same
  see-through rule; and, through icons.py, the icon at the sizes desktops
  ask for (the theme's, Windows' and the page's, one design at every size).

The output is a pure function of the sources: no timestamps, fixed order,
so rendering twice gives the same bytes.

Sprites are drawn with white as the see-through colour.  The renderer
therefore snaps every anti-aliased sprite pixel to either the figure or
pure white (alpha threshold), paints the figure's outermost pixels in the
outline colour so no pale fringe can show against grass or water, and
keeps pure white out of the figure except in the holes the source leaves
on purpose (the wolf's mouth and legs, the goat's leg slits).  At s times
the size the outline is s pixels thick and every figure's bounding box is
exactly its 1x box times s.
"""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from PIL import Image
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART = os.path.join(ROOT, "resources", "art")
OUT = os.path.join(ROOT, "resources")


def _game_data(name):
    """One file of the game's written expectations (tests/data): where it draws its pictures, what it says."""
    with open(os.path.join(ROOT, "tests", "data", name), encoding="utf-8") as f:
        return json.load(f)


LAYOUT = _game_data("layout.json")
# Where the pieces standing on each bank are drawn, {bank: {piece: (x, y)}}:
# the boat's place, the bank's offset from it, the piece's offset from that.
BANK_PIECES = {bank: {piece: (b["boat"][0] + b["pieces"][0] + px, b["boat"][1] + b["pieces"][1] + py)
                      for piece, (px, py) in LAYOUT["pieces"].items()}
               for bank, b in LAYOUT["banks"].items()}
# The restart picture's place on the canvas, a pixel further than in the client area.
RESTART_ON_CANVAS = tuple(v + 1 for v in LAYOUT["restart"])
_GAMES = _game_data("games.json")


def said(name):
    """What the game of that name says at its end."""
    return _GAMES[name]["said"]

BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

WHITE = (255, 255, 255)
OUTLINE = (16, 16, 16)

# name, size; the sprites are see-through where white
SPRITES = [("lodka", 91, 90), ("vlk", 81, 79), ("koza", 81, 79), ("kapusta", 81, 79)]
# inclusive (x0, y0, x1, y1) of each figure at 1x; the game's layout
# relies on them, so at s times the size a figure spans exactly
# s*x0 .. s*x1+s-1 (and so on)
FIGURE_BOUNDS = {"lodka": (0, 9, 89, 75), "vlk": (1, 24, 79, 78),
                 "koza": (0, 0, 80, 78), "kapusta": (26, 53, 54, 78)}
PICTURES = ["pozadie", "lodka", "vlk", "koza", "kapusta", "znovu"]
DENSITIES = [2, 3]


def rsvg(svg_path, width, height):
    """Render an SVG file to an RGBA array (straight alpha)."""
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "out.png")
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height),
                        "-f", "png", "-o", png, svg_path], check=True)
        with Image.open(png) as im:
            return np.array(im.convert("RGBA"))


def render_source(name, s):
    """Render resources/art/NAME.svg at s times its size.  Elements with
    class="dense-only" are drawn only for s > 1: there they restore what
    the 1x pixel grid joins on its own (like hints in a font)."""
    with open(os.path.join(ART, name + ".svg"), encoding="utf-8") as f:
        svg = f.read()
    if s == 1:
        svg = re.sub(r'\s*<path class="dense-only"[^>]*/>', "", svg)
    w, h = (int(v) for v in re.search(r'<svg[^>]* width="(\d+)" height="(\d+)"', svg).groups())
    with tempfile.TemporaryDirectory() as tmp:
        p = os.path.join(tmp, name + ".svg")
        with open(p, "w", encoding="utf-8") as f:
            f.write(svg)
        return rsvg(p, w * s, h * s)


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


def fit_box(fig, rgb, box):
    """Make the figure mask span exactly box (inclusive x0, y0, x1, y1).

    At 1x the alpha threshold already gives the stated bounds.  At s times
    the size a tip that covers half of its 1x pixel covers less than half
    of the last of the s pixels standing for it, so it ends a pixel or two
    short of the scaled bound, or a tip just over the bound pokes a pixel
    out.  Cut what lies outside and repeat the outermost row or column of
    the figure (its colour too) until it reaches the bound."""
    x0, y0, x1, y1 = box
    keep = np.zeros_like(fig)
    keep[y0:y1 + 1, x0:x1 + 1] = True
    fig &= keep
    for axis, lo, hi in ((1, x0, x1), (0, y0, y1)):
        while True:
            used = np.nonzero(fig.any(axis=1 - axis))[0]
            if used.min() > lo:
                src, dst = used.min(), used.min() - 1
            elif used.max() < hi:
                src, dst = used.max(), used.max() + 1
            else:
                break
            if axis == 1:
                fig[:, dst] = fig[:, src]
                rgb[:, dst] = rgb[:, src]
            else:
                fig[dst] = fig[src]
                rgb[dst] = rgb[src]


def snap_sprite(rgba, s=1, box=None):
    """Turn an anti-aliased RGBA rendering into a sprite on pure white,
    drawn at s times the 1x size, with the figure filling box."""
    alpha = rgba[:, :, 3]
    fig = alpha >= 128
    rgb = rgba[:, :, :3].copy()
    if box is not None:
        fit_box(fig, rgb, box)
    # Pixels just inside the figure's edge (the outer s of them) get the
    # outline colour; pixels on the picture's own border count as inside
    # (the goat fills it).
    inner = fig
    for _ in range(s):
        pad = np.pad(inner, 1, mode="edge")
        inner = inner & pad[:-2, 1:-1] & pad[2:, 1:-1] & pad[1:-1, :-2] & pad[1:-1, 2:]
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


def render_znovu(s=1):
    with open(os.path.join(ART, "znovu.svg"), encoding="utf-8") as f:
        svg = f.read()
    # letters: ink x 4..60 inclusive, capital rows 9..23 (baseline row 23)
    d = word_path("Znovu", 4.0, 61.0, 9.0, 24.0)
    svg = svg.replace("WORD_PATH", d)
    with tempfile.TemporaryDirectory() as tmp:
        p = os.path.join(tmp, "znovu.svg")
        with open(p, "w", encoding="utf-8") as f:
            f.write(svg)
        rgba = rsvg(p, 66 * s, 33 * s)
    rgb = flatten(rgba)
    # The plate is see-through only in its four rounded corners, 2x2 each
    # at 1x.
    h, w, _ = rgb.shape
    c = 2 * s
    keep = np.ones((h, w), bool)
    for y0 in (0, h - c):
        for x0 in (0, w - c):
            keep[y0:y0 + c, x0:x0 + c] = False
    white = np.all(rgb == 255, axis=2)
    rgb[white & keep] = (250, 250, 250)
    rgb[~keep] = WHITE
    return rgb


def render_all(s=1):
    """The six pictures painted at s times the 1x size."""
    out = {}
    out["pozadie"] = flatten(render_source("pozadie", s))
    for name, w, h in SPRITES:
        x0, y0, x1, y1 = FIGURE_BOUNDS[name]
        box = (s * x0, s * y0, s * x1 + s - 1, s * y1 + s - 1)
        out[name] = snap_sprite(render_source(name, s), s, box)
    out["znovu"] = render_znovu(s)
    return out


def save_all(pics):
    for name in ["pozadie", "lodka", "vlk", "koza", "kapusta", "znovu"]:
        write(os.path.join(OUT, name + ".bmp"), bmp_bytes(pics[name]))
    write(os.path.join(OUT, "zarno.ico"), ico_bytes(pics["lodka"]))


def png_bytes(rgb):
    """A 24-bit RGB PNG of an HxWx3 uint8 array, as small as zopflipng
    makes it.  zopflipng keeps only the image chunks (no time, no text)
    and compresses the same input to the same bytes every time."""
    with tempfile.TemporaryDirectory() as tmp:
        raw, small = os.path.join(tmp, "raw.png"), os.path.join(tmp, "small.png")
        Image.fromarray(rgb, "RGB").save(raw, "PNG", compress_level=9)
        subprocess.run(["zopflipng", "-y", raw, small], check=True, stdout=subprocess.DEVNULL)
        with open(small, "rb") as f:
            data = f.read()
    # colour type 2, 8 bits: the game's loader expects plain RGB
    if data[24:26] != b"\x08\x02":
        raise SystemExit("zopflipng changed the colour type of a picture")
    return data


def save_dense(dense):
    """Write NAME@<s>x.png for every density s in dense ({s: pictures})."""
    jobs = [(s, name) for s in sorted(dense) for name in PICTURES]
    with ThreadPoolExecutor(max_workers=len(jobs)) as pool:
        datas = list(pool.map(lambda job: png_bytes(dense[job[0]][job[1]]), jobs))
    for (s, name), data in zip(jobs, datas):
        write(os.path.join(OUT, f"{name}@{s}x.png"), data)


def blit(canvas, sprite, x, y):
    """Draw a sprite the way the game does: every pixel whose colour differs
    from the lower-left one is copied."""
    key = sprite[-1, 0]
    h, w, _ = sprite.shape
    ch, cw, _ = canvas.shape
    sx0, sy0 = max(0, -x), max(0, -y)
    sx1, sy1 = min(w, cw - x), min(h, ch - y)
    if sx0 >= sx1 or sy0 >= sy1:
        return
    part = sprite[sy0:sy1, sx0:sx1]
    draw = np.any(part != key, axis=2)
    canvas[y + sy0:y + sy1, x + sx0:x + sx1][draw] = part[draw]


def standing(bank, names):
    """The pieces of `names` standing on a bank where the layout puts them."""
    return [(name, x, y) for name, (x, y) in BANK_PIECES[bank].items() if name in names]


# the standard layout, a crossing half way, and a won game (1x positions, as
# the tests' layout gives them)
RIGHT, LEFT = LAYOUT["banks"]["right"]["boat"], LAYOUT["banks"]["left"]["boat"]
HALF_WAY = ((RIGHT[0] + LEFT[0]) // 2, (RIGHT[1] + LEFT[1]) // 2)
SCENES = {
    "layout": [("lodka", *RIGHT), *standing("right", LAYOUT["pieces"])],
    "crossing": [*standing("right", {"vlk", "kapusta"}), ("lodka", *HALF_WAY),
                 ("koza", HALF_WAY[0] + LAYOUT["cargo"][0], HALF_WAY[1] + LAYOUT["cargo"][1])],
    "won": [("lodka", *LEFT), *standing("left", LAYOUT["pieces"])],
}


def compose(pics, scene, s):
    """A scene drawn from the pictures for density s at s times the 1x
    positions, with the success message on the won game."""
    from PIL import ImageDraw, ImageFont
    canvas = pics["pozadie"].copy()
    for name, x, y in SCENES[scene]:
        blit(canvas, pics[name], s * x, s * y)
    blit(canvas, pics["znovu"], s * RESTART_ON_CANVAS[0], s * RESTART_ON_CANVAS[1])
    im = Image.fromarray(canvas)
    if scene == "won":
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20 * s)
        ImageDraw.Draw(im).text((LAYOUT["message"]["left"] * s, LAYOUT["message"]["top"] * s),
                                said("winning game by clicks"),
                                fill=(255, 0, 0), font=font)
    return im


def side_by_side(left, right):
    im = Image.new("RGB", (left.width + 8 + right.width, max(left.height, right.height)),
                   (128, 128, 128))
    im.paste(left, (0, 0))
    im.paste(right, (left.width + 8, 0))
    return im


def previews(pics, where, dense=None):
    """Enlarged sprites and composed scenes; for each density s, the same
    at s next to the 1x picture enlarged s times (nearest neighbour)."""
    os.makedirs(where, exist_ok=True)
    for name in ["lodka", "vlk", "koza", "kapusta", "znovu"]:
        im = Image.fromarray(pics[name])
        im.resize((im.width * 4, im.height * 4), Image.NEAREST).save(
            os.path.join(where, name + "_x4.png"))
    for scene in SCENES:
        im = compose(pics, scene, 1)
        im.save(os.path.join(where, scene + ".png"))
        im.resize((1280, 960), Image.NEAREST).save(os.path.join(where, scene + "_x2.png"))
    for s, dpics in sorted((dense or {}).items()):
        for name in PICTURES:
            one = Image.fromarray(pics[name])
            big = one.resize((one.width * s, one.height * s), Image.NEAREST)
            dim = Image.fromarray(dpics[name])
            k = 2 if name != "pozadie" else 1  # sprites enlarged again to see pixels
            side_by_side(big.resize((big.width * k, big.height * k), Image.NEAREST),
                         dim.resize((dim.width * k, dim.height * k), Image.NEAREST)).save(
                os.path.join(where, f"{name}_1x_vs_{s}x.png"))
        for scene in SCENES:
            im = compose(dpics, scene, s)
            im.save(os.path.join(where, f"{scene}@{s}x.png"))
            one = compose(pics, scene, 1)
            side_by_side(one.resize((640 * s, 480 * s), Image.NEAREST), im).save(
                os.path.join(where, f"{scene}_1x_vs_{s}x.png"))


def main(argv):
    pics = render_all()
    save_all(pics)
    import icons  # here, not above: icons.py takes its helpers from this module
    icons.save_all(ico_bytes(pics["lodka"]))  # zarno.ico's image leads the Windows icon
    dense = {s: render_all(s) for s in DENSITIES}
    save_dense(dense)
    if len(argv) >= 3 and argv[1] == "--preview":
        previews(pics, argv[2], dense)


if __name__ == "__main__":
    main(sys.argv)
