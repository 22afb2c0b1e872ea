"""What the Python harnesses of the game share (the X11 window's, the Wayland one's, the page's,
Wine's).

oracle: what the game should do, read from tests/data (where the pictures are
drawn, the games the tests play, the keys they press, the help text), which the
C++ tests read as well. looks: the client area's pictures against the picture
composed for a state, the shots kept when they differ, and a game played step
by step, for a harness that can take a picture and act. waits: waits that follow
the game, not the clock (ended by what is awaited or by a game plainly idle on
something else), and what the machine withheld from a program, for timings that
tell a busy machine from a slow game. cli: a harness's options parsed into what
its tests read, and its tests run. xdriver: a private X server and a program's
window on it, clicked, typed on and photographed (the X11 harness's driver, and
Wine's and the Wayland fall-back's X server). compose: the picture the game
should show for a state, composed from its own picture files, and how two
pictures differ. zones: the clickable zones of the window definition. games:
the games the harnesses play, as steps of actions and states. driver: the one
protocol by which a front end is played (each front end's adapter is beside its
tests); conformance: the shared scenarios (tests/data/scenarios.json), played
by one suite against any driver.

The harnesses import it from the tests folder (their ctest registration sets
PYTHONPATH to it): `from harness.xdriver import App`.
"""
