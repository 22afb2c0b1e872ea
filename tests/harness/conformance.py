"""The game's shared scenarios (tests/data/scenarios.json, over the games of games.json), written once and played
by one suite against any driver (harness.driver).

A front end's tests make the suite of their driver and let unittest run it:

    from harness.conformance import suite
    ConformanceTest = suite(X11Driver)     # a unittest case with a test_<scenario> for each scenario

Each row starts the game with a fresh driver, waits for the first picture, plays the scenario's steps and checks
after each what the player sees: the client area's picture against the picture composed for the step's state
(exact, harness.looks), the pointer's shape, the box, and what a screen reader was told, wherever the driver can
tell. A scenario that needs what the driver cannot do (driver.can) is skipped on it, naming what is missing.
"""

import re
import unittest

from . import driver as protocol
from . import oracle, waits
from .compose import State, differences
from .looks import Looks, PictureCase
from .zones import Zones

START = State()
ZONES = Zones()
CROSSING = 6.0      # what a quiet machine needs at most for a crossing (it takes 1.5 s) or a box to come
STILL = 2.0         # how long a picture must stay when a step changes nothing, a crossing's end included
GLANCE = 0.5        # the same after the pointer is moved, which can change nothing but its shape
BOX_TITLE = "Zarno"


def _spoken_steps(name):
    """Whether the game of that name lists what each step says."""
    return any("said" in s for s in oracle.GAMES[name]["steps"])


def action(step, by):
    """What a step does when its game is played `by` ("click" or "key"): (kind, what), or None for a step that
    only looks (a check after the one before it)."""
    if step.answer:
        return "answer", step.answer
    if step.double:
        return "double", step.double
    if step.point is not False:
        return "point", step.point
    if step.click and step.key:
        return (by, step.click if by == "click" else step.key)
    if step.click:
        return "click", step.click
    if step.key:
        return "key", step.key
    return None


_NEEDS = {"key": protocol.KEYS, "double": protocol.DOUBLE_CLICK, "point": protocol.POINTER,
          "answer": protocol.BOX}


def needs(scenario):
    """What a driver must be able to do to play the scenario."""
    found = set()
    for step in oracle.games(scenario["games"], START):
        kind = (action(step, scenario["by"]) or (None,))[0]
        if kind in _NEEDS:
            found.add(_NEEDS[kind])
        if step.pointer:
            found.add(protocol.POINTER)
        if step.box:
            found.add(protocol.BOX)
        if step.during_box:
            found.add(protocol.INPUT_DURING_BOX)
    return found


def point_of(zone, at=None):
    """The client point of a zone of the window definition (None: a point in no zone), or of one of its corners."""
    if zone is None:
        return ZONES.nowhere()
    if at is None:
        return ZONES.point(zone)
    z = ZONES[zone]
    corners = {"top left": (z.left, z.top), "top right": (z.right, z.top), "bottom left": (z.left, z.bottom),
               "bottom right": (z.right, z.bottom)}
    return corners[at]


def slug(name):
    return "test_" + re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")


class ConformanceCase(PictureCase, unittest.TestCase):
    """One driver's rows of the shared scenarios; `make_driver` makes a fresh driver for each."""
    make_driver = None

    def setUp(self):
        self.driver = type(self).make_driver()
        self.shots = f"zarno-{self.driver.name}"
        self.addCleanup(self.driver.stop)

    # --- what the player sees

    def looks(self):
        return Looks(self.driver.screenshot, self.driver.composer, self.driver.activity)

    def expect(self, state, what):
        return self.expect_on(self.looks(), state, what, CROSSING)

    def expect_still(self, state, what, duration=STILL):
        self.expect_still_on(self.looks(), state, what, CROSSING, duration)

    def expect_moving(self, state, what):
        """Waits until the picture is no longer that of `state`: the boat has left."""
        expected = self.driver.composer.client(state)
        band = self.driver.composer.band_mask()
        picture, left = waits.until(self.driver.screenshot,
                                    lambda p: bool(differences(p, expected, state.message, band)),
                                    self.driver.activity, least=CROSSING, interval=0.01)
        if not left:
            self.fail(f"{what}: the boat did not leave (screenshot {self.keep(picture, what)})")

    def expect_pointer(self, shape, what):
        seen, ok = waits.until(self.driver.pointer, lambda s: s == shape, self.driver.activity, least=CROSSING,
                               interval=0.02)
        self.assertTrue(ok, f"{what}: the pointer is {seen!r}, not {shape!r}")

    def expect_box(self, what):
        box, ok = waits.until(self.driver.box, lambda b: b is not None, self.driver.activity, least=CROSSING * 2,
                              interval=0.05)
        self.assertTrue(ok, f"{what}: no box came")
        self.assertEqual(box.title, BOX_TITLE, what)
        if protocol.BOX_TEXT in self.driver.can:
            self.assertEqual(box.text, oracle.HELP, what)

    def expect_no_box(self, what):
        box, ok = waits.until(self.driver.box, lambda b: b is None, self.driver.activity, least=CROSSING,
                              interval=0.05)
        self.assertTrue(ok, f"{what}: the box {box} stays")

    def expect_said(self, texts, before, what):
        """What was said since `before` texts had been said comes to be `texts`."""
        said, ok = waits.until(lambda: tuple(self.driver.said()[before:]), lambda s: s == tuple(texts),
                               self.driver.activity, least=CROSSING, interval=0.05)
        self.assertTrue(ok, f"{what}: said {list(said)}, not {list(texts)}")

    # --- the player's input

    def act(self, kind, what, step):
        d = self.driver
        if kind == "click":
            d.click(*point_of(what, step.at))
        elif kind == "key" and step.repeat:
            d.key(what, repeat=True)
        elif kind == "key":
            d.key(what)
        elif kind == "double":
            p = point_of(what)
            d.double_click(p, p)
        elif kind == "point":
            d.point(*point_of(what))
        elif kind == "answer":
            d.answer_box(what)

    # --- a scenario

    def play(self, scenario):
        missing = needs(scenario) - set(self.driver.can)
        if missing:
            self.skipTest(f"{self.driver.name} cannot: {', '.join(sorted(missing))}")
        hears = protocol.SAID in self.driver.can
        self.driver.start()
        self.expect(START, "first picture")
        state = START
        for name in scenario["games"]:
            spoken = hears and _spoken_steps(name)
            if spoken and state == START and "said at the start" in oracle.GAMES[name]:
                self.expect_said(oracle.said_at_start(name), 0, "said at the start")
            for step in oracle.game(name, state):
                heard = len(self.driver.said()) if spoken else 0
                self.step(step, scenario["by"], state)
                if spoken:
                    self.expect_said(step.said, heard, step.what)
                state = step.state
            if hears and "said" in oracle.GAMES[name]:
                said, ok = waits.until(self.driver.said, lambda s: bool(s) and s[-1] == oracle.said(name),
                                       self.driver.activity, least=CROSSING, interval=0.05)
                self.assertTrue(ok, f"{name}: its end said as {said[-1:]}, not {oracle.said(name)!r}")

    def step(self, step, by, before):
        what = step.what
        todo = action(step, by)
        if step.repeat and protocol.REPEAT not in self.driver.can:
            return     # a step that a driver with no automatic repeat leaves out; the picture stays
        if todo:
            self.act(*todo, step)
        if step.crossing:
            self.expect_moving(before, what)
            return
        if step.pointer:
            self.expect_pointer(step.pointer, what)
        if step.answer:
            self.expect_no_box(what)
        if step.box:
            # While the box is up the picture is the box's where it stands over the window (the window's own
            # picture under it is a front end's row): it is checked once the box has gone.
            self.expect_box(what)
            return
        if step.still:
            self.expect_still(step.state, what, GLANCE if todo and todo[0] == "point" else STILL)
        else:
            self.expect(step.state, what)


def suite(make_driver, name=None):
    """The unittest case of the shared scenarios played by the drivers that `make_driver()` makes, a test_<name>
    for each scenario."""
    def row(scenario):
        def test(self):
            self.play(scenario)
        test.__doc__ = scenario["name"]
        return test

    body = {"make_driver": staticmethod(make_driver)}
    for scenario in oracle.SCENARIOS:
        body[slug(scenario["name"])] = row(scenario)
    return type(name or "ConformanceTest", (ConformanceCase,), body)


def row_names():
    """The suite's test names, for a build that registers each as a test of its own."""
    return [slug(s["name"]) for s in oracle.SCENARIOS]
