"""What a window system or a browser does for the shared scenarios (harness.conformance): one protocol, and a thin
adapter of it for each (the X11 window's in tests/e2e, the Wayland window's in tests/wayland, Chromium's and Firefox
ESR's in tests/web, Wine's in tests/wine).

A driver starts the game, gives it the player's input at the game's own client points (those of the window
definition, at any density: the driver maps them to its pixels), takes pictures of its client area at its pixels,
and tells what it can of the rest (the pointer's shape, the box that is up, what was said). What a driver cannot
do, it does not claim in `can`: the scenarios that need it are skipped on it, saying which, and run wherever it
is claimed.

    driver = X11Driver(args)
    driver.start()                   # the game, at the driver's factor
    driver.click(*zones.point("PravyKozaImg"))
    picture = driver.screenshot()    # RGB rows of the client area, as compose.Composer makes them
    driver.stop()

Every driver gives the same meaning to its calls:
- click(x, y): one press and release there, never taken for the second of a double click: a driver waits as long
  as its system's double-click time asks after its last click.
- double_click(first, second): two clicks well within the double-click time, the second at `second`.
- press(x, y) / release(x, y): the main button alone, at those points (a drag between them).
- key(name, repeat=False): a key pressed and released, by its X name ("space", "KP_1", "F1"), held with modifier keys as their
  names joined by "+" ("Control_L+z"): harness.oracle.KEYS maps them to what each system names; `repeat`, the
  key's automatic repeat, as the system sends it while a key is held (REPEAT).
- point(x, y): the pointer moved there, no button. pointer(): its shape there now, POINTER_HAND or
  POINTER_ARROW (another shape is named as the system names it).
- box(): the box the game shows, or None: a Box with its title and its text (None where the driver cannot read
  it). answer_box(key): the box answered by a key (Return, Escape, space), and gone.
- click and key while a box is up go to the game's window, not the box: what a player gives the window then.
- said(): every text given to a screen reader so far, in order.
- activity(): a token that changes whenever the game does anything (harness.waits), or None.
"""

import abc
from dataclasses import dataclass

# What a driver can do beyond clicks and pictures, as `can` lists it.
KEYS = "keys"                    # key()
REPEAT = "key repeat"            # key(name, repeat=True): a held key's automatic repeat
DOUBLE_CLICK = "double click"    # double_click(), as the system's own double click
DRAG = "drag"                    # press() and release() apart
POINTER = "pointer"              # point() and pointer()
BOX = "box"                      # box() and answer_box(): the help box, up and answered
BOX_TEXT = "box text"            # box() reads the box's text
INPUT_DURING_BOX = "input during box"   # click() and key() reach the game's window while a box is up
SAID = "said"                    # said()

POINTER_HAND = "hand"
POINTER_ARROW = "arrow"


@dataclass(frozen=True)
class Box:
    title: str
    text: str | None     # None where the driver cannot read it


class Driver(abc.ABC):
    name = "driver"          # what the suite's rows are named after: "x11", "wayland", "chromium", "firefox", "wine"
    can = frozenset()        # the capabilities above that it has
    factor = 1               # the density factor it plays at: its pictures are the composer's of that factor

    @abc.abstractmethod
    def start(self):
        """Starts the game (its window or page) and returns once it can take input; the first picture may still
        be coming. The composer of the driver's factor is `self.composer`."""

    @abc.abstractmethod
    def stop(self):
        """Ends the game and whatever the driver started for it; safe to call twice, and after a failed start."""

    @abc.abstractmethod
    def screenshot(self):
        """The client area as the screen shows it, at its pixels: RGB rows (numpy, height x width x 3)."""

    @abc.abstractmethod
    def click(self, x, y):
        pass

    def activity(self):
        return None

    def press(self, x, y):
        raise NotImplementedError(f"{self.name} cannot press without releasing")

    def release(self, x, y):
        raise NotImplementedError(f"{self.name} cannot release")

    def double_click(self, first, second):
        raise NotImplementedError(f"{self.name} cannot double-click")

    def key(self, name, repeat=False):
        raise NotImplementedError(f"{self.name} cannot press keys")

    def point(self, x, y):
        raise NotImplementedError(f"{self.name} cannot move the pointer")

    def pointer(self):
        raise NotImplementedError(f"{self.name} cannot tell the pointer's shape")

    def box(self):
        raise NotImplementedError(f"{self.name} cannot see a box")

    def answer_box(self, key):
        raise NotImplementedError(f"{self.name} cannot answer a box")

    def said(self):
        raise NotImplementedError(f"{self.name} cannot hear what is said")

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
