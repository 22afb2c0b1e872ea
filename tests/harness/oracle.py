"""The tests' oracle, as tests/data holds it for every harness, C++ and Python alike.

    LAYOUT["banks"]["right"]["boat"]   # where the boat docked at the right bank is drawn
    KEYS["KP_1"].vk                    # a key by its X name: its Windows key code, DOM key, code and text
    HELP                               # the help that F1 shows
    game("winning game by clicks", start)  # its steps from a compose.State
"""

import json
import os
from dataclasses import dataclass

DATA = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))


def _load(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


LAYOUT = _load("layout.json")
GAMES = _load("games.json")
SCENARIOS = _load("scenarios.json")["scenarios"]
HELP = _load("texts.json")["help"]
# The help a player of touch alone sees, naming the buttons under the picture.
HELP_TOUCH = _load("texts.json")["help_touch"]

# Canvas positions of the pieces standing on each bank, {bank: {piece: (x, y)}}
# in the layout's order of pieces: the boat's place, the bank's offset, the piece's.
BANK_PIECES = {bank: {piece: (b["boat"][0] + b["pieces"][0] + px, b["boat"][1] + b["pieces"][1] + py)
                      for piece, (px, py) in LAYOUT["pieces"].items()}
               for bank, b in LAYOUT["banks"].items()}
# The restart picture's place on the canvas, a pixel further than in the client area.
RESTART_ON_CANVAS = tuple(v + 1 for v in LAYOUT["restart"])


@dataclass(frozen=True)
class Key:
    vk: int           # the Windows virtual-key code the game takes
    key: str          # the DOM's KeyboardEvent.key
    code: str         # the DOM's KeyboardEvent.code
    text: str | None  # what the key writes, None when nothing


KEYS = {name: Key(int(k["vk"], 16), k["key"], k["code"], k["text"]) for name, k in _load("keys.json")["keys"].items()}


@dataclass(frozen=True)
class Step:
    what: str
    click: str | None   # the zone clicked, by the window definition's name
    key: str | None     # the key pressed, by its X name, with its modifier keys ("Control_L+z")
    state: object       # what the client area shows after it
    still: bool         # the picture stays as it was
    repeat: bool        # the key's automatic repeat
    said: tuple = ()    # what a screen reader is told of it, a crossing's arrival too (where the game lists it)
    double: str | None = None    # the zone double-clicked
    point: object = False        # the zone the pointer is moved to (None: nowhere), False when it is not moved
    at: str | None = None        # where in the clicked zone: a corner ("top left"), else its point
    pointer: str | None = None   # the pointer's shape after it ("hand", "arrow")
    box: str | None = None       # the box up after it ("help")
    answer: str | None = None    # the box answered by this key
    crossing: bool = False       # a crossing starts, and the next step comes while the boat is on the river
    during_box: bool = False     # given to the game's window while a box is up


def chord(name):
    """The modifier keys held and the key of a key's name with its modifier keys ("Control_L+z"), by their X names."""
    *held, key = name.split("+")
    return held, key


_CHANGES = ("right", "left", "boat", "cargo", "message")


def game(name, start):
    """The steps of the game of that name in games.json, each state from the one before it, from `start`."""
    steps, state = [], start
    for s in GAMES[name]["steps"]:
        changes = {k: set(v) if isinstance(v, list) else v for k, v in s.items() if k in _CHANGES}
        state = state.copy(**changes)
        steps.append(Step(s["what"], s.get("click"), s.get("key"), state, s.get("still", False),
                          s.get("repeat", False), tuple(s.get("said", ())), s.get("double click"),
                          s.get("point", False), s.get("at"), s.get("pointer"), s.get("box"), s.get("answer"),
                          s.get("crossing", False), s.get("during box", False)))
    return steps


def games(names, start):
    """The steps of games played in a row, each from the state the one before it ended in."""
    steps = []
    for name in names:
        steps += game(name, steps[-1].state if steps else start)
    return steps


def said(name):
    """What the game of that name says at its end, as the page's live region and the backend's texts have it."""
    return GAMES[name]["said"]


def said_at_start(name):
    """What a screen reader is told when the game of that name starts, before its first step."""
    return tuple(GAMES[name]["said at the start"])
