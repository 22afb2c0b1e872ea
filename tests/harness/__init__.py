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
its tests read, and its tests run.
"""
