#!/usr/bin/python3
"""Checks of the committed pictures, icon and icon theme files.

Reads resources/*.bmp, resources/zarno.ico and the theme PNGs with its own
small parsers and checks their formats, the sprites' see-through rule and
figure bounds, the river's course and the places the game's layout relies
on.  The repository root is $ZARNO_SOURCE_DIR, or two levels above this
file.

Run: /usr/bin/python3 tests/artwork/test_artwork.py
"""

import os
import struct
import unittest
from collections import deque

import numpy as np

ROOT = os.environ.get("ZARNO_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "resources")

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


_cache = {}


def picture(name):
    if name not in _cache:
        _cache[name] = parse_bmp(read_file(name + ".bmp"))[1]
    return _cache[name]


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


def enclosed_white(name):
    """White pixels of a sprite that the figure closes in completely."""
    white = is_white(picture(name))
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


class FormatTest(unittest.TestCase):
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

    def test_lower_left_pixel_is_white(self):
        for name in SPRITES + ["znovu"]:
            with self.subTest(picture=name):
                self.assertEqual(tuple(picture(name)[-1, 0]), WHITE)


class SpriteTest(unittest.TestCase):
    def test_figure_bounds(self):
        for name, box in FIGURE_BOUNDS.items():
            with self.subTest(sprite=name):
                ys, xs = np.nonzero(~is_white(picture(name)))
                self.assertEqual((xs.min(), ys.min(), xs.max(), ys.max()), box)

    def test_figure_edge_is_dark_outline(self):
        # No pale fringe: every figure pixel next to a see-through pixel is dark.
        for name in SPRITES:
            with self.subTest(sprite=name):
                px = picture(name)
                white = is_white(px)
                pad = np.pad(white, 1, constant_values=False)
                near = pad[:-2, 1:-1] | pad[2:, 1:-1] | pad[1:-1, :-2] | pad[1:-1, 2:]
                edge = ~white & near
                self.assertGreater(edge.sum(), 50)
                brightest = px[edge].max(axis=1)
                self.assertLessEqual(int(brightest.max()), 60)

    # Where the scene may show through inside each figure: regions and the
    # number of white pixels allowed in each.
    HOLES = {
        "vlk": [("between the front legs", (19, 52, 28, 75), 10, 80),
                ("inside the mouth", (2, 38, 17, 48), 3, 40)],
        "koza": [("hind leg slit", (11, 44, 21, 76), 8, 34),
                 ("front leg slit", (51, 44, 62, 76), 8, 34)],
        "kapusta": [],
        "lodka": [],
    }

    def test_white_inside_figures_only_where_allowed(self):
        for name, regions in self.HOLES.items():
            with self.subTest(sprite=name):
                holes = enclosed_white(name)
                counts = [0] * len(regions)
                stray = []
                for y, x in zip(*np.nonzero(holes)):
                    for i, (_, box, _, _) in enumerate(regions):
                        if in_box(x, y, box):
                            counts[i] += 1
                            break
                    else:
                        stray.append((int(x), int(y)))
                self.assertEqual(stray, [], "white inside the figure elsewhere")
                for (what, _, lo, hi), n in zip(regions, counts):
                    self.assertTrue(lo <= n <= hi, f"{what}: {n} white pixels, want {lo}-{hi}")

    def test_goat_slits_are_one_pixel_wide(self):
        comps = components(enclosed_white("koza"))
        self.assertGreaterEqual(len(comps), 2)
        for comp in comps:
            xs = {x for x, _ in comp}
            self.assertEqual(len(xs), 1, f"slit at {comp[0]} is not one pixel wide")

    def test_figures_reach_their_bottom_row(self):
        # wolf, goat and cabbage stand on the bottom row of their picture
        for name in ["vlk", "koza", "kapusta"]:
            with self.subTest(sprite=name):
                self.assertTrue((~is_white(picture(name)[78])).any())

    def test_wolf_and_goat_stand_on_their_feet(self):
        # the wolf's front paws and rear, the goat's four hooves (two pairs)
        for name, spans in [("vlk", [(5, 35), (36, 62)]), ("koza", [(8, 24), (49, 65)])]:
            with self.subTest(sprite=name):
                bottom = ~is_white(picture(name)[78])
                for x0, x1 in spans:
                    self.assertTrue(bottom[x0:x1 + 1].any(), f"nothing on the ground at x {x0}-{x1}")
        hooves = picture("koza")[76]
        dark = hooves.max(axis=1) < 60
        self.assertGreaterEqual(dark[8:25].sum(), 6)
        self.assertGreaterEqual(dark[49:66].sum(), 6)


def count_colour(px, box, pred):
    x0, y0, x1, y1 = box
    part = px[y0:y1 + 1, x0:x1 + 1].astype(int)
    return int(pred(part[..., 0], part[..., 1], part[..., 2]).sum())


class ContentTest(unittest.TestCase):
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
        for name, box, what, pred, least in self.CASES:
            with self.subTest(picture=name, what=what):
                self.assertGreaterEqual(count_colour(picture(name), box, pred), least)

    def test_stone_groups(self):
        grey = lambda r, g, b: (abs(r - g) < 12) & (abs(g - b) < 14) & (r > 90) & (r < 215)
        for box in self.STONES:
            with self.subTest(stones=box):
                self.assertGreaterEqual(count_colour(picture("pozadie"), box, grey), 150)

    def test_cream_only_inside_the_boat(self):
        px = picture("lodka")
        ys, xs = np.nonzero(np.all(px == CREAM, axis=2))
        self.assertTrue(len(xs))
        self.assertTrue(xs.min() >= 1 and xs.max() <= 84 and ys.min() >= 36 and ys.max() <= 68)


class LandscapeTest(unittest.TestCase):
    def setUp(self):
        self.bg = picture("pozadie")
        # the sky is light blue too: look for water below the hills only
        self.water = water_mask(self.bg)
        self.water[:BELOW_HILLS] = False

    def test_river_columns(self):
        for x, top, bottom in RIVER:
            with self.subTest(column=x):
                ys = np.nonzero(self.water[:, x])[0]
                self.assertTrue(len(ys))
                self.assertLessEqual(abs(int(ys.min()) - top), 2)
                self.assertLessEqual(abs(int(ys.max()) - bottom), 2)
                # no grass inside the river
                self.assertFalse(grass_mask(self.bg[ys.min():ys.max() + 1, x]).any())

    def test_river_edges_are_black_lines(self):
        for x, top, bottom in RIVER:
            with self.subTest(column=x):
                col = self.bg[:, x].max(axis=1)
                self.assertLess(int(col[top - 4:top + 1].min()), 50)
                if bottom + 4 < 480:
                    self.assertLess(int(col[bottom:bottom + 5].min()), 50)

    def test_river_between_columns_is_smooth(self):
        # Both edges never jump by more than 2 rows from one column to the
        # next, except where stones lie on them.
        stony = [(70, 124), (0, 78), (553, 639), (358, 495)]  # top, bottom, top, bottom
        for edge, pick, skip in [("top", min, (stony[0], stony[2])),
                                 ("bottom", max, (stony[1], stony[3]))]:
            with self.subTest(edge=edge):
                xs = [x for x in range(640) if not any(a <= x <= b for a, b in skip)]
                ys = {x: int(pick(np.nonzero(self.water[:, x])[0])) for x in xs}
                jumps = [abs(ys[a] - ys[b]) for a, b in zip(xs, xs[1:]) if b == a + 1]
                self.assertGreater(len(jumps), 400)
                self.assertLessEqual(max(jumps), 2)

    LAYOUT = {
        "right": [("vlk", 350, 125), ("koza", 430, 125), ("kapusta", 390, 145)],
        "left": [("vlk", 110, 295), ("koza", 190, 295), ("kapusta", 150, 315)],
    }

    def test_pieces_stand_on_grass(self):
        for bank, pieces in self.LAYOUT.items():
            for name, x, y in pieces:
                with self.subTest(bank=bank, piece=name):
                    under, _, _ = under_figure(picture(name), x, y, self.bg)
                    self.assertFalse(water_mask(under).any())
                    # their feet (bottom rows) stand on grass
                    sprite = picture(name)
                    feet = np.nonzero(~is_white(sprite[78]))[0]
                    ground = self.bg[y + 79, x + feet]
                    self.assertGreater(grass_mask(ground).mean(), 0.8)

    def test_boat_hull_on_water_along_the_way(self):
        boat = picture("lodka")
        fig = ~is_white(boat)
        rows = np.arange(boat.shape[0])[:, None]
        cols = np.arange(boat.shape[1])[None, :]
        # the hull: the bow and cargo part below the rim, and everything
        # low at the stern (the ferryman sits above it)
        hull = fig & (((rows >= 36) & (cols < 52)) | (rows >= 48))
        ys, xs = np.nonzero(hull)
        self.assertGreater(len(xs), 1500)
        for step in range(31):
            x = round(360 + (140 - 360) * step / 30)
            y = round(225 + (195 - 225) * step / 30)
            with self.subTest(step=step, at=(x, y)):
                under = self.bg[ys + y, xs + x]
                self.assertFalse(grass_mask(under).any(), "hull over grass")
                self.assertGreater(water_mask(under).mean(), 0.85)

    def test_message_band_is_plain_grass(self):
        # the red messages are written at (40, 444), 24 rows tall
        band = self.bg[444:468, 40:421].astype(int)
        r, g, b = band[..., 0], band[..., 1], band[..., 2]
        self.assertTrue(grass_mask(band).all())
        self.assertGreaterEqual(int(g.min()), 150)  # bright enough for red
        self.assertLessEqual(int(r.max()), 200)
        self.assertLess(float(g.std()), 12.0)  # no tufts, stones or reeds

    def test_restart_corners_lie_on_water(self):
        # the restart picture at canvas (565, 443) shows the river in its corners
        for x, y in [(565, 443), (630, 443), (565, 475), (630, 475)]:
            with self.subTest(corner=(x, y)):
                self.assertTrue(self.water[y, x] or is_white(self.bg[y, x]))


class RestartPictureTest(unittest.TestCase):
    CORNERS = {(x, y) for x in (0, 1, 64, 65) for y in (0, 1, 31, 32)}

    def setUp(self):
        self.px = picture("znovu")

    def test_white_exactly_in_the_corners(self):
        ys, xs = np.nonzero(is_white(self.px))
        self.assertEqual({(int(x), int(y)) for x, y in zip(xs, ys)}, self.CORNERS)

    def test_lettering(self):
        r, g, b = (self.px[..., i].astype(int) for i in range(3))
        gold = (r > 200) & (g > 160) & (b < 190) & (r >= g)
        ys, xs = np.nonzero(gold)
        self.assertEqual((int(xs.min()), int(xs.max())), (4, 60))
        # the capital Z: columns of the first letter
        z = gold[:, 4:15]
        zy = np.nonzero(z.any(axis=1))[0]
        self.assertEqual((int(zy.min()), int(zy.max())), (9, 23))
        # lower-case letters stand on the same baseline
        self.assertEqual(int(np.nonzero(gold[:, 20:61].any(axis=1))[0].max()), 23)

    def test_plate_glows_from_rim_to_centre(self):
        px = self.px.astype(int)
        bright = px.sum(axis=2)
        rim = np.concatenate([bright[1, 4:62], bright[31, 4:62], bright[4:29, 1], bright[4:29, 64]])
        self.assertLess(rim.mean(), 250)  # dark brown
        # the plate between and around the letters in the middle
        r, g, b = px[..., 0], px[..., 1], px[..., 2]
        plate = (r > g) & (g > b) & (b < 120)
        plate[:, :] &= ~((r > 200) & (g > 160))
        mid = plate[6:28, 24:42]
        centre = px[6:28, 24:42][mid]
        self.assertGreater(len(centre), 60)
        c = np.median(centre, axis=0)
        self.assertGreater(c.sum(), rim.mean() + 120)
        self.assertTrue(c[0] > c[1] + 30 > c[2] + 30, f"centre {c} is not orange-brown")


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

    def test_theme_icons(self):
        from PIL import Image
        for n in (48, 64, 128, 256):
            with self.subTest(size=n):
                path = os.path.join(RES, "icons", "hicolor", f"{n}x{n}", "apps", "zarno.png")
                with open(path, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                with Image.open(path) as im:
                    self.assertEqual(im.size, (n, n))
                    px = np.array(im.convert("RGB"))
                # the boat on a white square: white corners, red hull inside
                self.assertEqual(tuple(px[0, 0]), WHITE)
                self.assertEqual(tuple(px[-1, -1]), WHITE)
                red = (px[..., 0] > 150) & (px[..., 1] < 90) & (px[..., 2] < 80)
                self.assertGreater(red.mean(), 0.04)

    def test_windows_icon_adds_square_sizes_with_alpha(self):
        from PIL import Image
        import io
        data = read_file(os.path.join("icons", "windows", "zarno.ico"))
        one = read_file("zarno.ico")
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 7))
        entries = [struct.unpack_from("<BBBBHHII", data, 6 + 16 * i) for i in range(count)]
        # First the window's own 91 x 90 image, its header and bytes unchanged.
        self.assertEqual(data[6:6 + 8], one[6:6 + 8])
        size, offset = entries[0][6:]
        self.assertEqual(data[offset:offset + size], one[22:])
        ends = sorted((e[7], e[7] + e[6]) for e in entries)
        self.assertEqual(ends[-1][1], len(data))
        self.assertTrue(all(a[1] <= b[0] for a, b in zip(ends, ends[1:])), "images overlap")
        for n, (w, h, colours, res, planes, bpp, size, offset) in zip((16, 20, 24, 32, 48, 256), entries[1:]):
            with self.subTest(size=n):
                self.assertEqual((w or 256, h or 256, colours, planes, bpp), (n, n, 0, 1, 32))
                blob = data[offset:offset + size]
                if n == 256:
                    self.assertEqual(blob[:8], b"\x89PNG\r\n\x1a\n")
                    with Image.open(io.BytesIO(blob)) as im:
                        self.assertEqual((im.size, im.mode), ((256, 256), "RGBA"))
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

    def test_small_theme_icons_see_through(self):
        from PIL import Image
        for n in (16, 24, 32):
            with self.subTest(size=n):
                path = os.path.join(RES, "icons", "hicolor", f"{n}x{n}", "apps", "zarno.png")
                with Image.open(path) as im:
                    self.assertEqual((im.format, im.size, im.mode), ("PNG", (n, n), "RGBA"))
                    alpha = np.array(im)[:, :, 3]
                self.assertEqual((alpha[0, 0], alpha[-1, -1]), (0, 0))
                self.assertGreater((alpha == 255).mean(), 0.15)


if __name__ == "__main__":
    unittest.main()
