"""What the Python harnesses of the game share (the X11 window's, the Wayland one's, the page's,
Wine's).

oracle: what the game should do, read from tests/data (where the pictures are
drawn, the games the tests play, the keys they press, the help text), which the
C++ tests read as well. looks: the client area's pictures against the picture
composed for a state, the shots kept when they differ, and a game played step
by step, for a harness that can take a picture and act. cli: a harness's options
parsed into what its tests read, and its tests run.
"""
