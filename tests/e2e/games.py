"""What the tests of every front end play and expect: a whole winning game by
clicks and by keys, a short game with moves taken back and made again, and the
help text.

Zones are named as the window definition names them; keys as X names them
(keysyms: "space", "Return", "KP_1", "BackSpace"), a key held with modifier
keys as their names joined by "+" ("Control_L+Shift_L+z"). A test that clicks
at points or sends keys some other way maps the names."""

# The help that F1 shows, as UTF-8.
HELP = ("Prevez vlka, kozu a kapustu z pravého brehu na ľavý. Loďka odvezie naraz len jeden náklad. Ak zostane koza "
        "s kapustou na brehu bez prevozníka, koza zožerie kapustu; ak zostane vlk s kozou, vlk zožerie kozu.\n\n"
        "Myš: klikni na náklad na brehu, kde stojí loďka, a naloží sa; klikni na miesto v loďke a vyloží sa; klikni "
        "na prevozníka a loďka sa preplaví. Znovu začne novú hru.\n\n"
        "Klávesy: 1 vlk, 2 koza, 3 kapusta, 0 vyložiť, medzerník alebo Enter preplaviť, F2 alebo N nová hra, F1 táto "
        "pomoc.\nCtrl+Z alebo U vráti posledný ťah, Ctrl+Y alebo R ho zopakuje.")


def _steps(start):
    """An empty list of steps and the function that adds one, each from the state before it."""
    steps = []

    def step(what, action, still=False, **changes):
        before = steps[-1][2] if steps else start
        steps.append((what, action, before.copy(**changes), still))

    return steps, step


def winning_game_by_clicks(start):
    """The steps from `start` (a compose.State): (what, zone clicked, state afterwards, whether the picture stays)."""
    steps, step = _steps(start)
    step("goat into the boat", "PravyKozaImg", right={"vlk", "kapusta"}, cargo="koza")
    step("goat across", "PravyChodImg", boat="left", left={"koza"}, cargo=None)
    step("back empty", "LavyChodImg", boat="right")
    step("wolf into the boat", "PravyVlkImg", right={"kapusta"}, cargo="vlk")
    step("wolf across", "PravyChodImg", boat="left", left={"koza", "vlk"}, cargo=None)
    step("goat into the boat on the left", "LavyKozaImg", left={"vlk"}, cargo="koza")
    step("goat back", "LavyChodImg", boat="right", right={"kapusta", "koza"}, cargo=None)
    step("cabbage into the boat", "PravyKapImg", right={"koza"}, cargo="kapusta")
    step("cabbage across", "PravyChodImg", boat="left", left={"vlk", "kapusta"}, cargo=None)
    step("back empty again", "LavyChodImg", boat="right")
    step("goat into the boat again", "PravyKozaImg", right=set(), cargo="koza")
    step("goat across: success", "PravyChodImg", boat="left", left={"vlk", "koza", "kapusta"}, cargo=None,
         message=True)
    # The game is over: nothing answers any more but the restart picture.
    step("ferryman after the end", "LavyChodImg", still=True)
    step("goat after the end", "LavyKozaImg", still=True)
    step("wolf after the end", "LavyVlkImg", still=True)
    return steps


def winning_game_by_keys(start):
    """The steps from `start` (a compose.State): (what, key, state afterwards, whether the picture stays)."""
    steps, step = _steps(start)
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


def undo_game_by_keys(start):
    """A short game that loses the cabbage, takes the crossing back and makes it again, then plays on: the steps
    from `start` (a compose.State) as in winning_game_by_keys."""
    steps, step = _steps(start)
    step("1: wolf into the boat", "1", right={"koza", "kapusta"}, cargo="vlk")
    step("Space: wolf across, the goat eats the cabbage", "space", boat="left", right={"koza"}, left={"vlk"},
         cargo=None, message=True)
    step("Ctrl+Z: that crossing taken back, the cabbage on its bank", "Control_L+z", boat="right",
         right={"koza", "kapusta"}, left=set(), cargo="vlk", message=False)
    step("R: the crossing made again, the cabbage eaten again", "r", boat="left", right={"koza"}, left={"vlk"},
         cargo=None, message=True)
    step("U: taken back once more", "u", boat="right", right={"koza", "kapusta"}, left=set(), cargo="vlk",
         message=False)
    step("BackSpace: the wolf ashore, a new move", "BackSpace", right={"vlk", "koza", "kapusta"}, cargo=None)
    step("Ctrl+Y: nothing is left to make again", "Control_L+y", still=True)
    step("2: goat into the boat", "2", right={"vlk", "kapusta"}, cargo="koza")
    step("Ctrl+Z: the goat ashore again", "Control_L+z", right={"vlk", "koza", "kapusta"}, cargo=None)
    step("Ctrl+Shift+Z: the goat into the boat again", "Control_L+Shift_L+z", right={"vlk", "kapusta"},
         cargo="koza")
    step("Space: goat across", "space", boat="left", left={"koza"}, cargo=None)
    return steps
