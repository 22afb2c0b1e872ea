"""What the tests of every front end play and expect: a whole winning game by
clicks and by keys, a short game with moves taken back and made again, the
eatings, and the help text, as tests/data/games.json and texts.json give them.

Zones are named as the window definition names them; keys as X names them
(keysyms: "space", "Return", "KP_1", "BackSpace"), a key held with modifier
keys as their names joined by "+" ("Control_L+Shift_L+z"). A test that clicks
at points or sends keys some other way maps the names (harness.oracle.KEYS)."""


from .oracle import HELP, game, said

__all__ = ["HELP", "said", "winning_game_by_clicks", "winning_game_by_keys", "undo_game_by_keys", "hint_game_by_keys",
           "eating"]


def _steps(name, start, by):
    """The steps of a game from `start` (a compose.State): (what, zone clicked or key, state afterwards, whether the
    picture stays); a key's automatic repeat, which not every harness can send, is left out."""
    return [(s.what, getattr(s, by), s.state, s.still) for s in game(name, start) if not s.repeat]


def winning_game_by_clicks(start):
    """Ends with clicks after the end, which nothing but the restart picture answers."""
    return _steps("winning game by clicks", start, "click")


def winning_game_by_keys(start):
    """Ends with keys after the end, which no key but F2 and N answers, and a new game."""
    return _steps("winning game by keys", start, "key")


def undo_game_by_keys(start):
    """A short game that loses the cabbage, takes the crossing back and makes it again, then plays on."""
    return _steps("undo game by keys", start, "key")


def hint_game_by_keys(start):
    """H alone from the first picture to the success by the shortest way, then H after the end, which does nothing."""
    return _steps("hint game by keys", start, "key")


def eating(name, start, by="click"):
    """One of the two eatings ("the goat eats the cabbage", "the wolf eats the goat"): a piece loaded and taken
    across, leaving the other two alone."""
    return _steps(name, start, by)
