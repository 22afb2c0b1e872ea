#!/usr/bin/python3
"""Checks of the committed pictures, icon and icon theme files.

Reads resources/*.bmp, resources/zarno.ico and the theme PNGs with its own
small parsers and checks their formats, the sprites' see-through rule and
figure bounds, the river's course and the places the game's layout relies
on.  The pictures for dense screens, resources/NAME@<s>x.png, are checked
by the same rules with every bound, position and area scaled by s.  The
repository root is $ZARNO_SOURCE_DIR, or two levels above this file.

Run: /usr/bin/python3 tests/artwork/test_artwork.py
"""

import os
import struct
import unittest
import zlib
from collections import deque

import numpy as np

ROOT = os.environ.get("ZARNO_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "resources")
from harness.oracle import BANK_PIECES, LAYOUT, RESTART_ON_CANVAS

WHITE = (255, 255, 255)
CREAM = (255, 255, 224)

PICTURES = {  # name: (width, height)
    "pozadie": (640, 480),
    "lodka": (91, 90),
    "vlk": (81, 79),
    "koza": (81, 79),
    "kapusta": (81, 79),
    "znovu": (66, 33),
}
SPRITES = ["lodka", "vlk", "koza", "kapusta"]
FIGURE_BOUNDS = {  # inclusive (x0, y0, x1, y1)
    "vlk": (1, 24, 79, 78),
    "koza": (0, 0, 80, 78),
    "kapusta": (26, 53, 54, 78),
    "lodka": (0, 9, 89, 75),
}
DENSITIES = [1, 2, 3]  # 1: the BMPs; 2 and 3: NAME@<s>x.png
BELOW_HILLS = 150  # first canvas row under the hills
RIVER = [(0, 197, 235), (80, 205, 256), (160, 204, 266), (240, 212, 284),
         (320, 226, 312), (400, 248, 378), (480, 292, 444), (560, 329, 479),
         (639, 357, 479)]


def read_file(name):
    with open(os.path.join(RES, name), "rb") as f:
        return f.read()


def parse_bmp(data):
    """Header fields and the pixels (rows top-down, RGB) of a 24-bit BMP."""
    magic, size, r1, r2, offset = struct.unpack_from("<2sIHHI", data, 0)
    (bi_size, width, height, planes, bpp, compression, image_size,
     xppm, yppm, clr_used, clr_important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    head = dict(magic=magic, size=size, reserved=(r1, r2), offset=offset,
                bi_size=bi_size, width=width, height=height, planes=planes,
                bpp=bpp, compression=compression, image_size=image_size,
                xppm=xppm, yppm=yppm, clr_used=clr_used, clr_important=clr_important)
    row = (abs(width) * 3 + 3) & ~3
    pixels = None
    if bpp == 24 and compression == 0 and height > 0 and len(data) >= offset + row * height:
        raw = np.frombuffer(data, np.uint8, row * height, offset).reshape(height, row)
        bgr = raw[:, :width * 3].reshape(height, width, 3)
        pixels = bgr[::-1, :, ::-1].copy()  # bottom-up BGR -> top-down RGB
    return head, pixels


def png_chunks(data):
    """The (type, body) chunks of a PNG file, checking the signature and
    each chunk's CRC."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    chunks, at = [], 8
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", data, at + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC in {kind!r} chunk")
        chunks.append((kind, body))
        at += 12 + length
    return chunks


def parse_png(data):
    """The pixels (HxWx3, top-down RGB) of a PNG file; PIL decodes them
    (the format itself is checked chunk by chunk in FormatTest)."""
    import io
    from PIL import Image
    with Image.open(io.BytesIO(data)) as im:
        return np.array(im.convert("RGB"))


def file_name(name, s):
    return name + ".bmp" if s == 1 else f"{name}@{s}x.png"


_cache = {}


def picture(name, s=1):
    """The pixels (top-down RGB) of a picture for density s."""
    if (name, s) not in _cache:
        data = read_file(file_name(name, s))
        _cache[name, s] = parse_bmp(data)[1] if s == 1 else parse_png(data)
    return _cache[name, s]


def scaled(box, s):
    """An inclusive 1x box (x0, y0, x1, y1) at density s: the pixels that
    stand for its 1x pixels."""
    x0, y0, x1, y1 = box
    return (s * x0, s * y0, s * x1 + s - 1, s * y1 + s - 1)


def is_white(px):
    return np.all(px == 255, axis=-1)


def border_connected(mask):
    """The pixels of mask connected (4-way) to the picture's border."""
    h, w = mask.shape
    seen = np.zeros_like(mask)
    todo = deque()
    for y in range(h):
        for x in (0, w - 1):
            if mask[y, x] and not seen[y, x]:
                seen[y, x] = True
                todo.append((y, x))
    for x in range(w):
        for y in (0, h - 1):
            if mask[y, x] and not seen[y, x]:
                seen[y, x] = True
                todo.append((y, x))
    while todo:
        y, x = todo.popleft()
        for ny, nx in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
            if 0 <= ny < h and 0 <= nx < w and mask[ny, nx] and not seen[ny, nx]:
                seen[ny, nx] = True
                todo.append((ny, nx))
    return seen


def components(mask):
    """4-connected components of mask, as lists of (x, y)."""
    h, w = mask.shape
    seen = np.zeros_like(mask)
    out = []
    for y0, x0 in zip(*np.nonzero(mask)):
        if seen[y0, x0]:
            continue
        comp = []
        seen[y0, x0] = True
        todo = deque([(y0, x0)])
        while todo:
            y, x = todo.popleft()
            comp.append((int(x), int(y)))
            for ny, nx in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
                if 0 <= ny < h and 0 <= nx < w and mask[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    todo.append((ny, nx))
        out.append(comp)
    return out


def enclosed_white(name, s=1):
    """White pixels of a sprite that the figure closes in completely."""
    white = is_white(picture(name, s))
    return white & ~border_connected(white)


def in_box(x, y, box):
    x0, y0, x1, y1 = box
    return x0 <= x <= x1 and y0 <= y <= y1


# colour classes of the landscape
def water_mask(px):
    r, g, b = (px[..., i].astype(int) for i in range(3))
    return (b >= 200) & (b - r >= 40) & (g >= 150) & (b >= g)


def grass_mask(px):
    r, g, b = (px[..., i].astype(int) for i in range(3))
    return (g > r + 15) & (g > b + 15)


def blit(canvas, sprite, x, y):
    """Draw a sprite as the game does: copy what differs from its lower-left pixel."""
    key = sprite[-1, 0]
    h, w, _ = sprite.shape
    ch, cw, _ = canvas.shape
    sx0, sy0 = max(0, -x), max(0, -y)
    sx1, sy1 = min(w, cw - x), min(h, ch - y)
    part = sprite[sy0:sy1, sx0:sx1]
    draw = np.any(part != key, axis=2)
    region = canvas[y + sy0:y + sy1, x + sx0:x + sx1]
    region[draw] = part[draw]


def under_figure(sprite, x, y, background):
    """The background pixels that the figure pixels of sprite cover at (x, y)."""
    fig = ~is_white(sprite)
    ys, xs = np.nonzero(fig)
    return background[ys + y, xs + x], ys, xs


def grow(mask, steps):
    """mask grown by steps pixels (4-way), not past the picture's border."""
    for _ in range(steps):
        pad = np.pad(mask, 1, constant_values=False)
        mask = mask | pad[:-2, 1:-1] | pad[2:, 1:-1] | pad[1:-1, :-2] | pad[1:-1, 2:]
    return mask


class DensityCase(unittest.TestCase):
    """Runs a check once for every density, s as its argument."""

    def each_density(self, check):
        for s in DENSITIES:
            with self.subTest(s=s):
                check(s)


class FormatTest(DensityCase):
    def test_bitmap_headers(self):
        for name, (w, h) in PICTURES.items():
            with self.subTest(picture=name):
                data = read_file(name + ".bmp")
                head, px = parse_bmp(data)
                row = (w * 3 + 3) & ~3
                self.assertEqual(head["magic"], b"BM")
                self.assertEqual(head["size"], len(data))
                self.assertEqual(len(data), 54 + row * h)
                self.assertEqual(head["reserved"], (0, 0))
                self.assertEqual(head["offset"], 54)
                self.assertEqual(head["bi_size"], 40)
                self.assertEqual((head["width"], head["height"]), (w, h))  # bottom-up
                self.assertEqual(head["planes"], 1)
                self.assertEqual(head["bpp"], 24)
                self.assertEqual(head["compression"], 0)
                self.assertIn(head["image_size"], (0, row * h))
                self.assertEqual((head["xppm"], head["yppm"]), (2835, 2835))
                self.assertEqual(head["clr_used"], 0)
                self.assertIsNotNone(px)
                # row padding is zero
                raw = np.frombuffer(data, np.uint8, row * h, 54).reshape(h, row)
                self.assertFalse(raw[:, w * 3:].any())

    def test_dense_pictures_are_plain_rgb_png(self):
        # 8-bit RGB at s times the size, no alpha, palette or metadata chunks
        for s in DENSITIES[1:]:
            for name, (w, h) in PICTURES.items():
                with self.subTest(picture=file_name(name, s)):
                    chunks = png_chunks(read_file(file_name(name, s)))
                    kinds = [kind for kind, _ in chunks]
                    self.assertEqual(kinds[0], b"IHDR")
                    self.assertEqual(kinds[-1], b"IEND")
                    self.assertEqual(set(kinds[1:-1]), {b"IDAT"})
                    head = struct.unpack(">IIBBBBB", chunks[0][1])
                    self.assertEqual(head, (w * s, h * s, 8, 2, 0, 0, 0))
                    self.assertEqual(picture(name, s).shape, (h * s, w * s, 3))

    def test_dense_pictures_are_painted_not_enlarged(self):
        # Painted from the sources at that size, the s x s pixels standing
        # for one 1x figure pixel mostly differ from it (edges, gradients);
        # the 1x picture enlarged would copy it everywhere.  The wolf's
        # flat shading copies most: about 60 %.
        for s in DENSITIES[1:]:
            for name, (w, h) in PICTURES.items():
                with self.subTest(picture=file_name(name, s)):
                    one = picture(name).astype(int)
                    blocks = picture(name, s).astype(int).reshape(h, s, w, s, 3)
                    copies = (blocks == one[:, None, :, None, :]).all(axis=(1, 3, 4))
                    self.assertLess(copies[~is_white(picture(name))].mean(), 0.75)

    def test_lower_left_pixel_is_white(self):
        def check(s):
            for name in SPRITES + ["znovu"]:
                with self.subTest(picture=name):
                    self.assertEqual(tuple(picture(name, s)[-1, 0]), WHITE)
        self.each_density(check)


class SpriteTest(DensityCase):
    def test_figure_bounds(self):
        def check(s):
            for name, box in FIGURE_BOUNDS.items():
                with self.subTest(sprite=name):
                    ys, xs = np.nonzero(~is_white(picture(name, s)))
                    self.assertEqual((xs.min(), ys.min(), xs.max(), ys.max()), scaled(box, s))
        self.each_density(check)

    def test_figure_edge_is_dark_outline(self):
        # No pale fringe: every figure pixel next to a see-through pixel is
        # dark; at density s the dark edge is s pixels deep.
        def check(s):
            for name in SPRITES:
                with self.subTest(sprite=name):
                    px = picture(name, s)
                    white = is_white(px)
                    edge = ~white & grow(white, s)
                    self.assertGreater(edge.sum(), 50 * s * s)
                    brightest = px[edge].max(axis=1)
                    self.assertLessEqual(int(brightest.max()), 60)
        self.each_density(check)

    # Where the scene may show through inside each figure: 1x regions and
    # the number of white pixels allowed in each (times s*s at density s).
    HOLES = {
        "vlk": [("between the front legs", (19, 52, 28, 75), 10, 80),
                ("inside the mouth", (2, 38, 17, 48), 3, 40)],
        "koza": [("hind leg slit", (11, 44, 21, 76), 8, 34),
                 ("front leg slit", (51, 44, 62, 76), 8, 34)],
        "kapusta": [],
        "lodka": [],
    }

    def test_white_inside_figures_only_where_allowed(self):
        def check(s):
            for name, regions in self.HOLES.items():
                with self.subTest(sprite=name):
                    holes = enclosed_white(name, s)
                    counts = [0] * len(regions)
                    stray = []
                    for y, x in zip(*np.nonzero(holes)):
                        for i, (_, box, _, _) in enumerate(regions):
                            if in_box(x, y, scaled(box, s)):
                                counts[i] += 1
                                break
                        else:
                            stray.append((int(x), int(y)))
                    self.assertEqual(stray, [], "white inside the figure elsewhere")
                    for (what, _, lo, hi), n in zip(regions, counts):
                        self.assertTrue(lo * s * s <= n <= hi * s * s,
                                        f"{what}: {n} white pixels, want {lo * s * s}-{hi * s * s}")
        self.each_density(check)

    def test_goat_slits_are_one_pixel_wide(self):
        # one 1x pixel: s columns at density s
        def check(s):
            comps = components(enclosed_white("koza", s))
            self.assertGreaterEqual(len(comps), 2)
            for comp in comps:
                xs = {x for x, _ in comp}
                self.assertEqual(len(xs), s, f"slit at {comp[0]} is not {s} pixels wide")
        self.each_density(check)

    def test_figures_reach_their_bottom_row(self):
        # wolf, goat and cabbage stand on the bottom row of their picture
        def check(s):
            for name in ["vlk", "koza", "kapusta"]:
                with self.subTest(sprite=name):
                    self.assertTrue((~is_white(picture(name, s)[79 * s - 1])).any())
        self.each_density(check)

    def test_wolf_and_goat_stand_on_their_feet(self):
        # the wolf's front paws and rear, the goat's four hooves (two pairs)
        def check(s):
            for name, spans in [("vlk", [(5, 35), (36, 62)]), ("koza", [(8, 24), (49, 65)])]:
                with self.subTest(sprite=name):
                    bottom = ~is_white(picture(name, s)[79 * s - 1])
                    for x0, x1 in spans:
                        self.assertTrue(bottom[s * x0:s * x1 + s].any(),
                                        f"nothing on the ground at x {x0}-{x1} (1x)")
            for y in range(76 * s, 77 * s):
                dark = picture("koza", s)[y].max(axis=1) < 60
                self.assertGreaterEqual(dark[8 * s:25 * s].sum(), 6 * s)
                self.assertGreaterEqual(dark[49 * s:66 * s].sum(), 6 * s)
        self.each_density(check)


def count_colour(px, box, pred):
    x0, y0, x1, y1 = box
    part = px[y0:y1 + 1, x0:x1 + 1].astype(int)
    return int(pred(part[..., 0], part[..., 1], part[..., 2]).sum())


class ContentTest(DensityCase):
    # picture, where, what, colour test, at least how many pixels
    CASES = [
        ("lodka", (1, 36, 58, 68), "cream inner walls",
         lambda r, g, b: (r == 255) & (g == 255) & (b == 224), 150),
        ("lodka", (1, 36, 58, 68), "sandy floor",
         lambda r, g, b: (r > 190) & (r > g + 15) & (g > b + 25) & (b > 60), 300),
        ("lodka", (0, 36, 60, 75), "red hull",
         lambda r, g, b: (r > 150) & (g < 90) & (b < 80), 250),
        ("lodka", (62, 9, 81, 21), "yellow straw hat",
         lambda r, g, b: (r > 200) & (g > 170) & (b < 140), 60),
        ("lodka", (60, 22, 80, 46), "red vest",
         lambda r, g, b: (r > 170) & (g < 80) & (b < 80), 40),
        ("lodka", (50, 40, 80, 62), "blue trousers",
         lambda r, g, b: (b > 120) & (b > r + 60), 40),
        ("lodka", (80, 62, 89, 71), "oar blade",
         lambda r, g, b: (r > 110) & (r > g + 25) & (g > b + 10), 20),
        ("vlk", (1, 24, 30, 55), "pink tongue",
         lambda r, g, b: (r > 200) & (g < 160) & (b > 100) & (b < 190), 6),
        ("vlk", (1, 24, 30, 45), "orange eye",
         lambda r, g, b: (r > 200) & (g > 100) & (g < 190) & (b < 80), 2),
        ("vlk", (30, 30, 79, 78), "grey body",
         lambda r, g, b: (abs(r - g) < 12) & (abs(g - b) < 14) & (r > 50) & (r < 190), 900),
        ("koza", (0, 0, 80, 78), "light grey coat",
         lambda r, g, b: (abs(r - g) < 12) & (abs(g - b) < 14) & (r > 170) & (r < 250), 900),
        ("koza", (40, 0, 70, 20), "beige horns",
         lambda r, g, b: (r > 170) & (r > b + 30) & (g > b + 15), 25),
        ("koza", (70, 10, 80, 30), "pink muzzle",
         lambda r, g, b: (r > 210) & (g < 190) & (b > 140) & (r > g + 30), 10),
        ("kapusta", (26, 53, 54, 65), "yellow-green inner leaves",
         lambda r, g, b: (g > 170) & (r > 140) & (b < 130), 80),
        ("kapusta", (26, 62, 54, 78), "blue-green outer leaves",
         lambda r, g, b: (g > r + 20) & (b > r + 10) & (g > 120), 80),
        ("pozadie", (0, 0, 220, 60), "light blue sky",
         lambda r, g, b: (b > 200) & (b > r + 40), 8000),
        ("pozadie", (490, 0, 602, 50), "yellow-orange sun",
         lambda r, g, b: (r > 230) & (g > 140) & (b < 120), 1500),
        ("pozadie", (237, 16, 481, 74), "grey mountains",
         lambda r, g, b: (abs(r - g) < 15) & (abs(b - r) < 25) & (r > 70) & (r < 180), 1500),
        ("pozadie", (237, 16, 481, 74), "snow caps",
         lambda r, g, b: (r > 215) & (g > 225) & (b > 235), 60),
        ("pozadie", (38, 140, 150, 203), "brown reeds on the left",
         lambda r, g, b: (r > 70) & (r > g + 20) & (g > b), 60),
        ("pozadie", (529, 215, 639, 323), "brown reeds on the right",
         lambda r, g, b: (r > 70) & (r > g + 20) & (g > b), 60),
    ]
    STONES = [(74, 181, 120, 207), (0, 236, 74, 277), (557, 307, 639, 369), (362, 371, 491, 471)]

    def test_colours_where_they_belong(self):
        def check(s):
            for name, box, what, pred, least in self.CASES:
                with self.subTest(picture=name, what=what):
                    self.assertGreaterEqual(count_colour(picture(name, s), scaled(box, s), pred),
                                            least * s * s)
        self.each_density(check)

    def test_stone_groups(self):
        grey = lambda r, g, b: (abs(r - g) < 12) & (abs(g - b) < 14) & (r > 90) & (r < 215)

        def check(s):
            for box in self.STONES:
                with self.subTest(stones=box):
                    self.assertGreaterEqual(
                        count_colour(picture("pozadie", s), scaled(box, s), grey), 150 * s * s)
        self.each_density(check)

    def test_cream_only_inside_the_boat(self):
        def check(s):
            px = picture("lodka", s)
            ys, xs = np.nonzero(np.all(px == CREAM, axis=2))
            self.assertTrue(len(xs))
            x0, y0, x1, y1 = scaled((1, 36, 84, 68), s)
            self.assertTrue(xs.min() >= x0 and xs.max() <= x1 and ys.min() >= y0 and ys.max() <= y1)
        self.each_density(check)


class LandscapeTest(DensityCase):
    def landscape(self, s):
        bg = picture("pozadie", s)
        # the sky is light blue too: look for water below the hills only
        water = water_mask(bg)
        water[:BELOW_HILLS * s] = False
        return bg, water

    def test_river_columns(self):
        def check(s):
            bg, water = self.landscape(s)
            for x, top, bottom in RIVER:
                with self.subTest(column=x):
                    ys = np.nonzero(water[:, s * x])[0]
                    self.assertTrue(len(ys))
                    self.assertLessEqual(abs(int(ys.min()) - s * top), 2 * s)
                    self.assertLessEqual(abs(int(ys.max()) - (s * bottom + s - 1)), 2 * s)
                    # no grass inside the river
                    self.assertFalse(grass_mask(bg[ys.min():ys.max() + 1, s * x]).any())
        self.each_density(check)

    def test_river_edges_are_black_lines(self):
        def check(s):
            bg, _ = self.landscape(s)
            for x, top, bottom in RIVER:
                with self.subTest(column=x):
                    col = bg[:, s * x].max(axis=1)
                    self.assertLess(int(col[s * (top - 4):s * (top + 1)].min()), 50)
                    if bottom + 4 < 480:
                        self.assertLess(int(col[s * bottom:s * (bottom + 5)].min()), 50)
        self.each_density(check)

    def test_river_between_columns_is_smooth(self):
        # Both edges never jump by more than 2 rows from one column to the
        # next, except where stones lie on them.
        stony = [(70, 124), (0, 78), (553, 639), (358, 495)]  # top, bottom, top, bottom

        def check(s):
            _, water = self.landscape(s)
            for edge, pick, skip in [("top", min, (stony[0], stony[2])),
                                     ("bottom", max, (stony[1], stony[3]))]:
                with self.subTest(edge=edge):
                    xs = [x for x in range(640 * s)
                          if not any(s * a <= x <= s * b + s - 1 for a, b in skip)]
                    ys = {x: int(pick(np.nonzero(water[:, x])[0])) for x in xs}
                    jumps = [abs(ys[a] - ys[b]) for a, b in zip(xs, xs[1:]) if b == a + 1]
                    self.assertGreater(len(jumps), 400 * s)
                    self.assertLessEqual(max(jumps), 2)
        self.each_density(check)

    # Where the pieces stand on each bank, as the game's layout puts them.
    PIECES = {bank: [(name, x, y) for name, (x, y) in pieces.items()] for bank, pieces in BANK_PIECES.items()}

    def test_pieces_stand_on_grass(self):
        def check(s):
            bg, _ = self.landscape(s)
            for bank, pieces in self.PIECES.items():
                for name, x, y in pieces:
                    with self.subTest(bank=bank, piece=name):
                        sprite = picture(name, s)
                        under, _, _ = under_figure(sprite, s * x, s * y, bg)
                        self.assertFalse(water_mask(under).any())
                        # their feet (bottom rows) stand on grass
                        feet = np.nonzero(~is_white(sprite[-1]))[0]
                        ground = bg[s * (y + 79), s * x + feet]
                        self.assertGreater(grass_mask(ground).mean(), 0.8)
        self.each_density(check)

    def test_boat_hull_on_water_along_the_way(self):
        def check(s):
            bg, _ = self.landscape(s)
            boat = picture("lodka", s)
            fig = ~is_white(boat)
            rows = np.arange(boat.shape[0])[:, None]
            cols = np.arange(boat.shape[1])[None, :]
            # the hull: the bow and cargo part below the rim, and everything
            # low at the stern (the ferryman sits above it)
            hull = fig & (((rows >= 36 * s) & (cols < 52 * s)) | (rows >= 48 * s))
            ys, xs = np.nonzero(hull)
            self.assertGreater(len(xs), 1500 * s * s)
            (x0, y0), (x1, y1) = LAYOUT["banks"]["right"]["boat"], LAYOUT["banks"]["left"]["boat"]
            for step in range(31):
                x = round(x0 + (x1 - x0) * step / 30)
                y = round(y0 + (y1 - y0) * step / 30)
                with self.subTest(step=step, at=(x, y)):
                    under = bg[ys + s * y, xs + s * x]
                    self.assertFalse(grass_mask(under).any(), "hull over grass")
                    self.assertGreater(water_mask(under).mean(), 0.85)
        self.each_density(check)

    def test_message_band_is_plain_grass(self):
        # the band where the red messages are written, 24 rows tall
        message = LAYOUT["message"]

        def check(s):
            bg, _ = self.landscape(s)
            band = bg[message["top"] * s:(message["bottom"] + 1) * s, message["left"] * s:421 * s].astype(int)
            r, g, b = band[..., 0], band[..., 1], band[..., 2]
            self.assertTrue(grass_mask(band).all())
            self.assertGreaterEqual(int(g.min()), 150)  # bright enough for red
            self.assertLessEqual(int(r.max()), 200)
            self.assertLess(float(g.std()), 12.0)  # no tufts, stones or reeds
        self.each_density(check)

    def test_restart_corners_lie_on_water(self):
        # the restart picture (a pixel further on the canvas than in the client area) shows the river in its corners
        x0, y0 = RESTART_ON_CANVAS
        w, h = PICTURES["znovu"]

        def check(s):
            bg, water = self.landscape(s)
            for x, y in [(x0, y0), (x0 + w - 1, y0), (x0, y0 + h - 1), (x0 + w - 1, y0 + h - 1)]:
                with self.subTest(corner=(x, y)):
                    block = (slice(s * y, s * y + s), slice(s * x, s * x + s))
                    self.assertTrue((water[block] | is_white(bg[block])).all())
        self.each_density(check)


class RestartPictureTest(DensityCase):
    def test_white_exactly_in_the_corners(self):
        def check(s):
            px = picture("znovu", s)
            ys, xs = np.nonzero(is_white(px))
            corners = {(x, y) for x in [*range(2 * s), *range(64 * s, 66 * s)]
                       for y in [*range(2 * s), *range(31 * s, 33 * s)]}
            self.assertEqual({(int(x), int(y)) for x, y in zip(xs, ys)}, corners)
        self.each_density(check)

    def test_lettering(self):
        def check(s):
            px = picture("znovu", s)
            r, g, b = (px[..., i].astype(int) for i in range(3))
            gold = (r > 200) & (g > 160) & (b < 190) & (r >= g)
            ys, xs = np.nonzero(gold)
            self.assertEqual((int(xs.min()), int(xs.max())), (4 * s, 61 * s - 1))
            # the capital Z: columns of the first letter
            z = gold[:, 4 * s:15 * s]
            zy = np.nonzero(z.any(axis=1))[0]
            self.assertEqual((int(zy.min()), int(zy.max())), (9 * s, 24 * s - 1))
            # lower-case letters stand on the same baseline; the round ones
            # dip below it by the font's overshoot, less than half a 1x
            # pixel, which shows from 2x on
            low = int(np.nonzero(gold[:, 20 * s:61 * s].any(axis=1))[0].max())
            self.assertTrue(24 * s - 1 <= low <= 24 * s - 1 + s // 2,
                            f"lower-case letters end on row {low}")
        self.each_density(check)

    def test_plate_glows_from_rim_to_centre(self):
        def check(s):
            px = picture("znovu", s).astype(int)
            bright = px.sum(axis=2)
            rim = np.concatenate([bright[s:2 * s, 4 * s:62 * s].ravel(),
                                  bright[31 * s:32 * s, 4 * s:62 * s].ravel(),
                                  bright[4 * s:29 * s, s:2 * s].ravel(),
                                  bright[4 * s:29 * s, 64 * s:65 * s].ravel()])
            self.assertLess(rim.mean(), 250)  # dark brown
            # the plate between and around the letters in the middle
            r, g, b = px[..., 0], px[..., 1], px[..., 2]
            plate = (r > g) & (g > b) & (b < 120)
            plate[:, :] &= ~((r > 200) & (g > 160))
            mid = plate[6 * s:28 * s, 24 * s:42 * s]
            centre = px[6 * s:28 * s, 24 * s:42 * s][mid]
            self.assertGreater(len(centre), 60 * s * s)
            c = np.median(centre, axis=0)
            self.assertGreater(c.sum(), rim.mean() + 120)
            self.assertTrue(c[0] > c[1] + 30 > c[2] + 30, f"centre {c} is not orange-brown")
        self.each_density(check)


class IconTest(unittest.TestCase):
    def test_icon_is_the_boat(self):
        data = read_file("zarno.ico")
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 1))
        w, h, colours, res, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
        self.assertEqual((w, h, colours, res, planes, bpp), (91, 90, 0, 0, 1, 24))
        self.assertEqual(offset, 22)
        self.assertEqual(offset + size, len(data))
        (bi_size, bw, bh, bplanes, bbpp, comp) = struct.unpack_from("<IiiHHI", data, offset)
        self.assertEqual((bi_size, bw, bh, bplanes, bbpp, comp), (40, 91, 180, 1, 24, 0))
        row = (91 * 3 + 3) & ~3
        xor_at = offset + 40
        raw = np.frombuffer(data, np.uint8, row * 90, xor_at).reshape(90, row)
        pixels = raw[:, :273].reshape(90, 91, 3)[::-1, :, ::-1]
        np.testing.assert_array_equal(pixels, picture("lodka"))
        mask_row = 12  # 91 bits, padded to 4 bytes
        mask = data[xor_at + row * 90:]
        self.assertEqual(len(mask), mask_row * 90)
        self.assertEqual(mask, bytes(len(mask)))

    def test_theme_icons_one_design_on_transparency(self):
        """Every size of the theme's icon is the one design kept: the boat on a
        transparent ground, as the scalable icon draws it (not the window's
        boat on a white square, which only the window shows)."""
        from PIL import Image
        largest = None
        for n in (256, 128, 64, 48, 32, 24, 16):
            with self.subTest(size=n):
                path = os.path.join(RES, "icons", "hicolor", f"{n}x{n}", "apps", "zarno.png")
                with open(path, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                with Image.open(path) as im:
                    self.assertEqual((im.size, im.mode), ((n, n), "RGBA"))
                    rgba = np.array(im)
                alpha = rgba[:, :, 3]
                self.assertEqual((alpha[0, 0], alpha[0, -1], alpha[-1, 0], alpha[-1, -1]), (0, 0, 0, 0))
                opaque = alpha == 255
                self.assertGreater(opaque.mean(), 0.15)
                self.assertLess(opaque.mean(), 0.6, "a square, not the boat's outline")
                red = opaque & (rgba[..., 0] > 150) & (rgba[..., 1] < 90) & (rgba[..., 2] < 80)
                self.assertGreater(red.mean(), 0.03, "no red hull")
                # The same outline as the largest, brought to this size.
                if largest is None:
                    largest = rgba
                else:
                    shrunk = np.array(Image.fromarray(largest, "RGBA").resize((n, n), Image.LANCZOS))
                    a, b = alpha >= 128, shrunk[:, :, 3] >= 128
                    # (up to 24 pixels the simplified drawing with thicker outlines)
                    self.assertGreater((a & b).sum() / (a | b).sum(), 0.75 if n > 24 else 0.5)

    def test_windows_icon_adds_square_sizes_with_alpha(self):
        from PIL import Image
        import io
        data = read_file(os.path.join("icons", "windows", "zarno.ico"))
        one = read_file("zarno.ico")
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 13))
        entries = [struct.unpack_from("<BBBBHHII", data, 6 + 16 * i) for i in range(count)]
        # First the window's own 91 x 90 image, its header and bytes unchanged.
        self.assertEqual(data[6:6 + 8], one[6:6 + 8])
        size, offset = entries[0][6:]
        self.assertEqual(data[offset:offset + size], one[22:])
        ends = sorted((e[7], e[7] + e[6]) for e in entries)
        self.assertEqual(ends[-1][1], len(data))
        self.assertTrue(all(a[1] <= b[0] for a, b in zip(ends, ends[1:])), "images overlap")
        sizes = (16, 20, 24, 32, 40, 48, 64, 72, 80, 96, 128, 256)
        for n, (w, h, colours, res, planes, bpp, size, offset) in zip(sizes, entries[1:]):
            with self.subTest(size=n):
                self.assertEqual((w or 256, h or 256, colours, planes, bpp), (n, n, 0, 1, 32))
                blob = data[offset:offset + size]
                if n >= 64:
                    self.assertEqual(blob[:8], b"\x89PNG\r\n\x1a\n")
                    with Image.open(io.BytesIO(blob)) as im:
                        self.assertEqual((im.size, im.mode), ((n, n), "RGBA"))
                        rgba = np.array(im)
                else:
                    bi = struct.unpack_from("<IiiHHI", blob, 0)
                    self.assertEqual(bi, (40, n, 2 * n, 1, 32, 0))
                    rgba = np.frombuffer(blob, np.uint8, n * n * 4, 40).reshape(n, n, 4)[::-1, :, [2, 1, 0, 3]]
                    mask_row = ((n + 31) // 32) * 4
                    mask = np.unpackbits(np.frombuffer(blob, np.uint8, mask_row * n, 40 + n * n * 4)
                                         .reshape(n, mask_row), axis=1)[::-1, :n]
                    # The AND mask sees through exactly where the alpha does.
                    np.testing.assert_array_equal(mask == 1, rgba[:, :, 3] == 0)
                alpha = rgba[:, :, 3]
                self.assertEqual((alpha[0, 0], alpha[0, -1], alpha[-1, 0], alpha[-1, -1]), (0, 0, 0, 0))
                opaque = alpha == 255
                self.assertGreater(opaque.mean(), 0.15)
                red = opaque & (rgba[..., 0] > 150) & (rgba[..., 1] < 90) & (rgba[..., 2] < 80)
                self.assertGreater(red.mean(), 0.03, "no red hull")


if __name__ == "__main__":
    unittest.main()
