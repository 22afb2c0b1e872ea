"""The window's click zones where its definition, resources/Unit1.form, puts them.

The end-to-end, Wine, soak and window-figure scripts click at the points given
here, so that a change of the layout is made in the definition alone.

    zones = Zones()                 # the game's own definition
    zones.point("PravyChodImg")     # a client point in that zone, clear of every other zone
    zones["ZnovuImage"].right       # the zone's last column
    zones.at(400, 230).name         # the component a click there reaches
    zones.overlap("Image2", "PravyKapImg")  # a point where the one zone lies over the other
"""

import os
import re
from dataclasses import dataclass

from PIL import Image

_RESOURCES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources"))


@dataclass(frozen=True)
class Zone:
    name: str
    left: int
    top: int
    width: int
    height: int
    on_click: str | None  # the handler's name; None for the drawing image

    @property
    def right(self):
        return self.left + self.width - 1

    @property
    def bottom(self):
        return self.top + self.height - 1

    def contains(self, x, y):
        return self.left <= x <= self.right and self.top <= y <= self.bottom


def _read(path):
    """The main window's settings and its components' settings, as {name: value} with ints and strings."""
    form, components, current, depth = {}, [], None, 0
    with open(path, encoding="cp1250") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("//"):
                continue
            m = re.fullmatch(r"object (\w+): (\w+)", line)
            if m:
                depth += 1
                if depth == 2:
                    current = {"_name": m[1], "_class": m[2]}
                elif depth > 2:
                    raise ValueError(f"{path}, line {number}: a component inside a component")
                continue
            if line == "end":
                if depth == 2:
                    components.append(current)
                    current = None
                depth -= 1
                continue
            m = re.fullmatch(r"([\w.]+) = (.+)", line)
            if not m:
                raise ValueError(f"{path}, line {number}: not a setting: {line}")
            value = m[2]
            if re.fullmatch(r"-?\d+", value):
                value = int(value)
            elif value.startswith("'") and value.endswith("'"):
                value = value[1:-1].replace("''", "'")
            (form if current is None else current)[m[1]] = value
    return form, components


class Zones:
    def __init__(self, definition=None, resources=None):
        resources = os.path.abspath(resources or _RESOURCES)
        form, components = _read(definition or os.path.join(resources, "Unit1.form"))
        self.client_size = (form["ClientWidth"], form["ClientHeight"])
        self.zones = []  # the image components in creation order; later ones lie above earlier ones
        for c in components:
            if c["_class"] != "TImage":
                continue
            width, height = c.get("Width", 0), c.get("Height", 0)
            if c.get("AutoSize") == "True" and "Picture" in c:
                # An AutoSize image takes the size of its picture, a BMP named after its resource.
                with Image.open(os.path.join(resources, c["Picture"].lower() + ".bmp")) as picture:
                    width, height = picture.size
            self.zones.append(Zone(c["_name"], c.get("Left", 0), c.get("Top", 0), width, height, c.get("OnClick")))
        self._points = {}

    def __getitem__(self, name):
        for zone in self.zones:
            if zone.name == name:
                return zone
        raise KeyError(f"the window definition has no image {name}")

    def at(self, x, y):
        """The topmost component at a client point, which a click there reaches, or None."""
        for zone in reversed(self.zones):
            if zone.contains(x, y):
                return zone
        return None

    def clicks(self):
        """The click zones, in creation order."""
        return [z for z in self.zones if z.on_click]

    def overlap(self, upper, lower):
        """The centre of the part of zone `upper` that lies over zone `lower`."""
        a, b = self[upper], self[lower]
        x0, x1 = max(a.left, b.left), min(a.right, b.right)
        y0, y1 = max(a.top, b.top), min(a.bottom, b.bottom)
        if x0 > x1 or y0 > y1:
            raise ValueError(f"the zones {upper} and {lower} do not overlap")
        return (x0 + x1) // 2, (y0 + y1) // 2

    def nowhere(self):
        """A client point in no click zone: halfway between the top of the client area and the highest zone."""
        return self.client_size[0] // 2, min(z.top for z in self.clicks()) // 2

    def point(self, name):
        """The point of the zone in no other click zone, the nearest such to its centre."""
        if name not in self._points:
            zone = self[name]
            others = [z for z in self.clicks() if z is not zone]
            cx, cy = zone.left + zone.width // 2, zone.top + zone.height // 2
            clear = [(x, y) for y in range(zone.top, zone.bottom + 1) for x in range(zone.left, zone.right + 1)
                     if not any(o.contains(x, y) for o in others)]
            if not clear:
                raise ValueError(f"the zone {name} lies wholly under other zones")
            self._points[name] = min(clear, key=lambda p: ((p[0] - cx) ** 2 + (p[1] - cy) ** 2, p[1], p[0]))
        return self._points[name]
