"""What a screen reader gets through UI Automation: the window's element read back by Wine's own client calls, and
with the tests' stand-in uiautomationcore.dll every word said and the state described after each step of a short
game."""

import subprocess

import checks
from game import START, Game, press_key
from harness.looks import Looks
from harness.oracle import GAMES, game as game_steps, said_at_start
from prefix import CAPTION, StandIn

# The game whose words a screen reader is told, with the state described after each step.
ALOUD = "a short game aloud"
# How many times over the screen reader's check reads the window through Wine's UI Automation.
REREADS = 10


class TestScreenReader(checks.WineTest):
    def test_screen_reader(self):
        s = checks.session
        check_screen_reader(s.server, s.wine, s.probe, s.exe, s.standin, self)


def check_screen_reader(server, wine, probe, exe, dll, test):
    """What a screen reader gets: the window's UI Automation element, named and described by the state, and a
    notification for each thing said, the words of the short game aloud in their order.

    Wine's own uiautomationcore.dll has the element (read back here through its client calls) but not the
    notification: with it the game plays as ever. The stand-in hears both."""
    words = GAMES[ALOUD]
    steps = game_steps(ALOUD, START)

    game = Game(server, wine, probe, exe, test)
    try:
        game.expect("screen reader, Wine's UI Automation: the first picture", START, timeout=5)
        seen = [probe.ask("uia", CAPTION)]
        press_key(game, steps[0].key)
        game.expect("screen reader, Wine's UI Automation: " + steps[0].what, steps[0].state, timeout=5)
        seen.append(probe.ask("uia", CAPTION))
        want = [{"name": CAPTION, "help_text": words["described at the start"]},
                {"name": CAPTION, "help_text": words["steps"][0]["described"]}]
        got = [{k: facts.get(k) for k in ("name", "help_text")} for facts in seen]
        test.check("screen reader, Wine's UI Automation: a client reads the window's name and its help text, "
                      "the state", got == want, f"read {seen}")
        # A screen reader comes back to the window again and again, each time letting go of the element it read:
        # every read answers as the first, and the window still plays after them. (A read that hangs is one
        # whose release left the game's COM apartment waiting on itself, the window with it.)
        reread = []
        for _ in range(REREADS):
            try:
                facts = probe.ask("uia", CAPTION)
            except subprocess.TimeoutExpired:
                facts = {"hung": "1"}
            reread.append({k: facts.get(k) for k in ("name", "help_text", "hung") if k in facts})
            if reread[-1] != want[1]:
                break
        test.check(f"screen reader, Wine's UI Automation: {REREADS} reads more, one after another, each "
                   "the same", reread == [want[1]] * REREADS, f"read {reread}")
        press_key(game, steps[1].key)
        game.expect("screen reader, Wine's UI Automation: after them, " + steps[1].what, steps[1].state, timeout=5)
        code = game.close()
        test.check("screen reader, Wine's UI Automation: the program ends with status 0", code == 0,
                      f"status {code}")
    finally:
        game.stop()

    with StandIn(wine, dll) as standin:
        game = Game(server, wine, probe, exe, test, env=standin.env)
        try:
            game.expect("screen reader, stand-in: the first picture", START, timeout=5)

            def act(step):
                press_key(game, step.key, step.repeat)

            def asked(state, what, still=False):
                ok = (game.stays if still else game.expect)("screen reader, stand-in: " + what, state)
                # The element, as UI Automation asks for it: the stand-in writes down its name and help text.
                probe.ask("element", CAPTION)
                return ok

            probe.ask("element", CAPTION)
            Looks.play([(s.what, s, s.state, s.still) for s in steps], act, asked,
                       lambda state, what: asked(state, what, still=True))
            code = game.close()
            test.check("screen reader, stand-in: the program ends with status 0", code == 0, f"status {code}")
        finally:
            game.stop()
        lines = standin.lines()

    said = [line for line in lines if line[0] == "said"]
    elements = [line for line in lines if line[0] == "element"]
    expected = list(said_at_start(ALOUD)) + [text for step in steps for text in step.said]
    test.check("screen reader, stand-in: the short game's words are said, exactly and in order",
                  [line[4] for line in said] == expected,
                  "said " + repr([line[4:] for line in said]) + f", expected {expected}")
    # NotificationKind_ActionCompleted, NotificationProcessing_MostRecent, one activity for every move.
    test.check("screen reader, stand-in: each as a completed action, the most recent replacing the one before",
                  bool(said) and {tuple(line[1:4]) for line in said} == {tuple(said[0][1:4])}
                  and said[0][1:3] == ["2", "3"] and said[0][3] != "",
                  str({tuple(line[1:4]) for line in said}))
    want = [words["described at the start"]] + [s["described"] for s in words["steps"]]
    test.check("screen reader, stand-in: the element, a server-side provider named for the window, is "
                  "described by the state after each step",
                  [line[1:] for line in elements] == [["2", CAPTION, text] for text in want],
                  f"elements {[line[1:] for line in elements]}, expected help texts {want}")
    test.check("screen reader, stand-in: when the window closes the element is given up, the provider "
                  "disconnected and no reference but the game's own is left",
                  lines[-2:] == [["gone"], ["disconnect", "1"]], f"the last lines {lines[-3:]}")
