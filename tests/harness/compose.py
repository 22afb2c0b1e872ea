"""The picture the game's client area should show in a given state, composed from the committed BMPs.

The scene paints a canvas that lies at client (-1, -1): the background, then the
right bank (its docked boat first, then its pieces), the left bank likewise, then
the boat again with its cargo, each where tests/data/layout.json puts it
(harness.oracle). Sprites are drawn copying only
the pixels that differ from their lower-left pixel. The restart picture is drawn
transparent above the canvas at its client place. Red messages are written on
the grass in the band below; their letters are not composed here, only their place.

At a factor s (a dense screen) everything is s times larger: the client area
s x 633 by s x 478, each picture the one painted for s (NAME@2x.png), drawn at
s times its position.
"""

import os
from dataclasses import dataclass, field

import numpy as np
from PIL import Image

from .oracle import BANK_PIECES, LAYOUT

CLIENT_W, CLIENT_H = LAYOUT["client"]["width"], LAYOUT["client"]["height"]
CANVAS_W, CANVAS_H = LAYOUT["canvas"]["width"], LAYOUT["canvas"]["height"]
BACKGROUND_AT = tuple(LAYOUT["background"])
ZNOVU_AT = tuple(LAYOUT["restart"])

# Client rows and columns where the red messages are written (the canvas lies at client (-1, -1)).
BAND_Y0, BAND_Y1 = LAYOUT["message"]["top"] - 1, LAYOUT["message"]["bottom"] - 1
BAND_X0 = LAYOUT["message"]["left"] - 1

RED = np.array([255, 0, 0], dtype=np.uint8)

PIECES = tuple(LAYOUT["pieces"])
# Canvas positions of the pieces standing on each bank, and of the boat docked there.
BOAT_AT = {bank: tuple(b["boat"]) for bank, b in LAYOUT["banks"].items()}
CARGO_OFFSET = tuple(LAYOUT["cargo"])

_DEFAULT_RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")


@dataclass
class State:
    """Where the pieces and the boat are."""
    right: set = field(default_factory=lambda: set(PIECES))
    left: set = field(default_factory=set)
    boat: str | None = "right"   # the bank where the boat is docked; None while it crosses
    cargo: str | None = None     # the piece in the boat
    message: bool = False        # a red message is written

    def copy(self, **changes):
        values = dict(right=set(self.right), left=set(self.left), boat=self.boat,
                      cargo=self.cargo, message=self.message)
        values.update(changes)
        return State(**values)


class Composer:
    def __init__(self, resources=None, scale=1):
        self.resources = os.path.abspath(resources or _DEFAULT_RESOURCES)
        self.scale = scale
        self._pictures = {}

    @property
    def size(self):
        """The client area's size at the composer's factor."""
        return CLIENT_W * self.scale, CLIENT_H * self.scale

    def picture(self, name):
        """The picture as painted for the composer's factor."""
        if name not in self._pictures:
            file = name + ".bmp" if self.scale == 1 else f"{name}@{self.scale}x.png"
            with Image.open(os.path.join(self.resources, file)) as image:
                self._pictures[name] = np.array(image.convert("RGB"), dtype=np.uint8)
        return self._pictures[name]

    def at(self, point):
        """A canvas or client position at the composer's factor."""
        return point[0] * self.scale, point[1] * self.scale

    @staticmethod
    def draw(target, sprite, x, y, transparent=True):
        """Draws `sprite` with its top-left corner at (x, y), clipped to `target`."""
        h, w = sprite.shape[:2]
        th, tw = target.shape[:2]
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, tw), min(y + h, th)
        if x0 >= x1 or y0 >= y1:
            return
        part = sprite[y0 - y:y1 - y, x0 - x:x1 - x]
        region = target[y0:y1, x0:x1]
        if transparent:
            key = sprite[h - 1, 0]
            opaque = np.any(part != key, axis=2)
            region[opaque] = part[opaque]
        else:
            region[...] = part

    def canvas(self, state):
        s = self.scale
        canvas = np.full((CANVAS_H * s, CANVAS_W * s, 3), 255, dtype=np.uint8)
        self.draw(canvas, self.picture("pozadie"), *self.at(BACKGROUND_AT), transparent=False)
        boat = self.picture("lodka")
        for bank in ("right", "left"):
            if state.boat == bank:
                self.draw(canvas, boat, *self.at(BOAT_AT[bank]))
            for piece in PIECES:
                if piece in (state.right if bank == "right" else state.left):
                    self.draw(canvas, self.picture(piece), *self.at(BANK_PIECES[bank][piece]))
        if state.boat is None:  # under way: the boat's place is not composed
            return canvas
        bx, by = BOAT_AT[state.boat]
        self.draw(canvas, boat, *self.at((bx, by)))
        if state.cargo:
            self.draw(canvas, self.picture(state.cargo), *self.at((bx + CARGO_OFFSET[0], by + CARGO_OFFSET[1])))
        return canvas

    def client(self, state):
        """The client area (478 rows, 633 columns, RGB, times the factor) without any message's letters."""
        s = self.scale
        client = self.canvas(state)[s:s + CLIENT_H * s, s:s + CLIENT_W * s].copy()
        self.draw(client, self.picture("znovu"), *self.at(ZNOVU_AT))
        return client

    def band_mask(self):
        """Where a message's letters may change the picture: the band, less the restart picture's opaque pixels."""
        s = self.scale
        mask = np.zeros((CLIENT_H * s, CLIENT_W * s), dtype=bool)
        mask[BAND_Y0 * s:(BAND_Y1 + 1) * s, BAND_X0 * s:] = True
        znovu = self.picture("znovu")
        h, w = znovu.shape[:2]
        zx, zy = self.at(ZNOVU_AT)
        opaque = np.any(znovu != znovu[h - 1, 0], axis=2)
        mask[zy:zy + h, zx:zx + w] &= ~opaque
        return mask


def red_pixels(picture, mask=None):
    red = np.all(picture == RED, axis=2)
    return int(np.count_nonzero(red if mask is None else red & mask))


def differences(picture, expected, message, band):
    """What is wrong with `picture` for the expected client area, or '' when it is right.

    Outside the band every pixel must match; inside it there must be pure red
    letters when a message is due and no change at all when none is.
    """
    if picture.shape != expected.shape:
        return f"size {picture.shape[1]}x{picture.shape[0]}, expected {expected.shape[1]}x{expected.shape[0]}"
    wrong = np.any(picture != expected, axis=2)
    outside = wrong & ~band if message else wrong
    if np.any(outside):
        ys, xs = np.nonzero(outside)
        return (f"{len(ys)} pixels differ, within ({xs.min()},{ys.min()})-({xs.max()},{ys.max()}); "
                f"first at ({xs[0]},{ys[0]}): {tuple(picture[ys[0], xs[0]])} instead of {tuple(expected[ys[0], xs[0]])}")
    if message and red_pixels(picture, band) == 0:
        return "no red message in the band"
    return ""
