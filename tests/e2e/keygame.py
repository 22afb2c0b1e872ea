"""A whole winning game played with the keys, for the tests of every front end.

Keys are named as X names them (keysyms: "space", "Return", "KP_1", "BackSpace");
a test that sends keys some other way maps the names."""


def winning_game_by_keys(start):
    """The steps from `start` (a compose.State): (what, key, state afterwards, whether the picture stays)."""
    s = start
    steps = []

    def step(what, key, still=False, **changes):
        nonlocal s
        s = s.copy(**changes)
        steps.append((what, key, s, still))

    step("2: goat into the boat", "2", right={"vlk", "kapusta"}, cargo="koza")
    step("Space: goat across", "space", boat="left", left={"koza"}, cargo=None)
    step("Enter: back empty", "Return", boat="right")
    step("keypad 1: wolf into the boat", "KP_1", right={"kapusta"}, cargo="vlk")
    step("keypad Enter: wolf across", "KP_Enter", boat="left", left={"koza", "vlk"}, cargo=None)
    step("3 on the left, no cabbage there", "3", still=True)
    step("2: goat into the boat on the left", "2", left={"vlk"}, cargo="koza")
    step("Backspace: goat ashore again", "BackSpace", left={"vlk", "koza"}, cargo=None)
    step("keypad 2: goat into the boat again", "KP_2", left={"vlk"}, cargo="koza")
    step("Space: goat back", "space", boat="right", right={"kapusta", "koza"}, cargo=None)
    step("3: cabbage into the boat", "3", right={"koza"}, cargo="kapusta")
    step("Space: cabbage across", "space", boat="left", left={"vlk", "kapusta"}, cargo=None)
    step("Space: back empty again", "space", boat="right")
    step("2: goat into the boat again", "2", right=set(), cargo="koza")
    step("Enter: goat across, success", "Return", boat="left", left={"vlk", "koza", "kapusta"}, cargo=None,
         message=True)
    # The game is over: no key answers but F2 and N.
    step("Space after the end", "space", still=True)
    step("2 after the end", "2", still=True)
    step("N: a new game", "n", boat="right", right={"vlk", "koza", "kapusta"}, left=set(), message=False)
    step("0 with an empty boat", "0", still=True)
    step("1: wolf into the boat", "1", right={"koza", "kapusta"}, cargo="vlk")
    step("F2: a new game", "F2", right={"vlk", "koza", "kapusta"}, cargo=None)
    return steps
