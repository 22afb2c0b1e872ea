"""What the real screen reader reads of the game: Orca in a private session, as a blind player hears it.

Each case runs an X server under openbox, a private session bus with at-spi2-core's accessibility bus, a
speech-dispatcher whose voice only writes down what it is given, and Orca (tests/orca/session.py); the game
is the real program. What the player hears is what Orca hands the speech service, read back from its log:
each message as Orca sent it (speech-dispatcher splits it at its sentences, which are joined again here).
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)

import test_zarno as e2e  # noqa: E402
from harness.games import HELP, eating, said, winning_game_by_keys  # noqa: E402
from harness import cli  # noqa: E402
from session import Desktop  # noqa: E402

START = e2e.START
PICTURE = "Žarno: prevez vlka, kozu a kapustu cez rieku"
NOTIFICATION = "notification "  # Orca's name of the role, in the session's language (C)
WAIT = 20.0  # the longest wait for what Orca says (it says most within a second)


def bank(pieces):
    return ", ".join(p for p in ("vlk", "koza", "kapusta") if p in pieces) or "nikto"


def docked(side, left):
    """The state said of an empty boat docked at `side` with `left` on the left bank."""
    right = {"vlk", "koza", "kapusta"} - set(left)
    return (f"Loďka je pri {'ľavom' if side == 'left' else 'pravom'} brehu. Na ľavom brehu: {bank(left)}. "
            f"Na pravom brehu: {bank(right)}.")


START_STATE = docked("right", set())


def messages(said_texts):
    """Orca's messages from speech-dispatcher's texts: a text that starts with a space goes on the one before."""
    joined = []
    for text in said_texts:
        if text.startswith(" ") and joined:
            joined[-1] += text
        else:
            joined.append(text)
    return [m.strip() for m in joined]


class OrcaCase(e2e.GameCase):
    def setUp(self):
        e2e.ARGS.wm = "openbox"
        super().setUp()

    def desktop(self, **kwargs):
        desktop = Desktop(self.server.name, **kwargs)
        self.addCleanup(desktop.close)
        desktop.env["LANG"] = desktop.env["LC_ALL"] = "C.UTF-8"
        return desktop

    def heard(self, desktop, since=0):
        return messages(desktop.speech.texts())[since:]

    def wait_heard(self, desktop, wanted, since=0, timeout=WAIT):
        """The messages from `since` on once one holds `wanted`; fails naming what was heard."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            heard = self.heard(desktop, since)
            if any(wanted in m for m in heard):
                return heard
            time.sleep(0.05)
        self.fail(f"never heard {wanted!r}; heard {self.heard(desktop, since)!r}")

    def start_orca(self, desktop):
        since = len(self.heard(desktop))
        orca = desktop.start_orca()
        self.wait_heard(desktop, "Screen reader on.", since, timeout=60)
        return orca

    def started(self, desktop):
        app = self.start(env=desktop.env)
        self.expect(app, START, "first picture")
        self.server.focus(app.window)
        return app

    def focused(self, desktop):
        """The game started and focused, once Orca has said its window and picture."""
        since = len(self.heard(desktop))
        app = self.started(desktop)
        heard = self.wait_heard(desktop, PICTURE, since)
        return app, heard

    def read_by_orca(self):
        """A desktop of its own with Orca on it, and the game focused there: the desktop, the game and what Orca
        said of its window and picture."""
        desktop = self.desktop()
        self.start_orca(desktop)
        app, heard = self.focused(desktop)
        return desktop, app, heard

    def notifications(self, desktop, since):
        return [m[len(NOTIFICATION):] for m in self.heard(desktop, since) if m.startswith(NOTIFICATION)]

    def play_aloud(self, desktop, app, steps):
        """Presses each step's key, waits for its picture and its last words; the words of the notifications heard
        meanwhile, in order."""
        since = len(self.heard(desktop))
        expected = []
        for what, key, state, words in steps:
            self.server.press_chord(key)
            self.expect(app, state, what)
            expected += words
            deadline = time.monotonic() + WAIT
            while self.notifications(desktop, since)[:len(expected)] != expected and time.monotonic() < deadline:
                time.sleep(0.05)
        time.sleep(1.0)  # nothing more comes
        return expected, self.notifications(desktop, since)


class OrcaTest(OrcaCase):
    def test_focus_says_the_frame_and_the_picture(self):
        desktop, _, heard = self.read_by_orca()
        frame = [i for i, m in enumerate(heard) if m.startswith("ZARNO")]
        picture = [i for i, m in enumerate(heard) if m.startswith(PICTURE)]
        self.assertTrue(frame and picture and frame[0] < picture[0], f"heard {heard!r}")

    def test_each_move_said_once_in_order(self):
        desktop, app, _ = self.read_by_orca()
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        over_goat = START.copy(left={"koza"}, right={"vlk", "kapusta"}, boat="left")
        (load, load_key, wolf, _), (cross, cross_key, eaten, _) = eating("the goat eats the cabbage", START, by="key")
        steps = [
            ("2: the goat into the boat", "2", goat, ["Koza je v loďke."]),
            ("space: the goat across", "space", over_goat,
             ["Loďka sa plaví na ľavý breh.", docked("left", {"koza"})]),
            ("F2: a new game", "F2", START, ["Nová hra. " + START_STATE]),
            (load, load_key, wolf, ["Vlk je v loďke."]),
            (cross, cross_key, eaten,
             ["Loďka sa plaví na ľavý breh.", said("the goat eats the cabbage")]),
        ]
        expected, heard = self.play_aloud(desktop, app, steps)
        self.assertEqual(heard, expected)

    def test_success_said_once(self):
        desktop, app, _ = self.read_by_orca()
        # The winning game by keys, the keypad's Enter (where-am-I) left out.
        left, right = "ľavý", "pravý"
        steps = []
        for key, lefts, cargo, boat, words in [
                ("2", set(), "koza", "right", ["Koza je v loďke."]),
                ("space", {"koza"}, None, "left", [left, docked("left", {"koza"})]),
                ("space", {"koza"}, None, "right", [right, docked("right", {"koza"})]),
                ("1", {"koza"}, "vlk", "right", ["Vlk je v loďke."]),
                ("space", {"koza", "vlk"}, None, "left", [left, docked("left", {"koza", "vlk"})]),
                ("2", {"vlk"}, "koza", "left", ["Koza je v loďke."]),
                ("space", {"vlk"}, None, "right", [right, docked("right", {"vlk"})]),
                ("3", {"vlk"}, "kapusta", "right", ["Kapusta je v loďke."]),
                ("space", {"vlk", "kapusta"}, None, "left", [left, docked("left", {"vlk", "kapusta"})]),
                ("space", {"vlk", "kapusta"}, None, "right", [right, docked("right", {"vlk", "kapusta"})]),
                ("2", {"vlk", "kapusta"}, "koza", "right", ["Koza je v loďke."]),
                ("space", {"vlk", "koza", "kapusta"}, None, "left", [left, said("winning game by clicks")])]:
            rights = {"vlk", "koza", "kapusta"} - lefts - ({cargo} if cargo else set())
            state = START.copy(left=lefts, right=rights, cargo=cargo, boat=boat)
            if len(lefts) == 3:  # the success, with its message
                state = next(state for what, _, state, _ in winning_game_by_keys(START) if "success" in what)
            if words[0] in (left, right):
                words = [f"Loďka sa plaví na {words[0]} breh.", words[1]]
            steps.append((f"{key}: {words}", key, state, words))
        expected, heard = self.play_aloud(desktop, app, steps)
        self.assertEqual(heard, expected)

    def test_where_am_i_says_the_state_and_starts_nothing(self):
        desktop, app, _ = self.read_by_orca()
        time.sleep(1.0)
        since = len(self.heard(desktop))
        self.server.press_chord("KP_Enter")
        heard = self.wait_heard(desktop, START_STATE, since)
        self.assertTrue(any(m.startswith(PICTURE) and START_STATE in m for m in heard), f"heard {heard!r}")
        self.expect_still(app, START, "KP_Enter is Orca's: no crossing")
        self.assertEqual(self.notifications(desktop, since), [])
        # The game's own Enter still crosses.
        self.server.press_chord("Return")
        self.expect(app, START.copy(boat="left"), "Enter crosses")

    def test_help_box_read(self):
        desktop, app, _ = self.read_by_orca()
        since = len(self.heard(desktop))
        self.server.press_chord("F1")
        first_words = " ".join(HELP.split()[:3])
        heard = self.wait_heard(desktop, first_words, since)
        self.assertTrue(any("Zarno" in m for m in heard), f"the box's title unheard: {heard!r}")
        box = self.server.wait_window("Zarno", 10)
        self.server.focus(box)
        self.server.press_chord("Return")
        deadline = time.monotonic() + 10
        while self.server.windows_named("Zarno") and time.monotonic() < deadline:
            time.sleep(0.05)
        # The window has the focus again: Orca says it again, its frame active and its picture focused.
        since = len(self.heard(desktop))
        self.server.focus(app.window)
        heard = self.wait_heard(desktop, PICTURE, since)
        self.assertTrue(any(m.startswith("ZARNO") for m in heard), f"heard {heard!r}")
        self.server.press_chord("2")
        self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "2 after the box")

    def test_orca_started_after_the_game(self):
        desktop = self.desktop()
        app = self.started(desktop)
        self.server.press_chord("2")
        self.expect(app, START.copy(right={"vlk", "kapusta"}, cargo="koza"), "2 before Orca")
        since = len(self.heard(desktop))
        self.start_orca(desktop)
        heard = self.wait_heard(desktop, PICTURE, since)
        self.assertTrue(any(m.startswith("ZARNO") for m in heard), f"heard {heard!r}")
        steps = [("0: the goat ashore", "0", START, ["Koza je na pravom brehu."])]
        expected, heard = self.play_aloud(desktop, app, steps)
        self.assertEqual(heard, expected)

    def test_orca_quitting_mid_game(self):
        desktop = self.desktop()
        orca = self.start_orca(desktop)
        app, _ = self.focused(desktop)
        orca.close()
        goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
        # Every key is the game's again, at once.
        for what, key, state in [("2: the goat into the boat", "2", goat), ("KP_0: ashore", "KP_0", START),
                                 ("KP_2: into the boat", "KP_2", goat)]:
            self.server.press_chord(key)
            self.expect(app, state, what, timeout=1.0)
        # A new Orca reads the game as the first did.
        since = len(self.heard(desktop))
        self.start_orca(desktop)
        self.server.focus(app.window)
        self.wait_heard(desktop, PICTURE, since)
        expected, heard = self.play_aloud(desktop, app, [("0: ashore", "0", START, ["Koza je na pravom brehu."])])
        self.assertEqual(heard, expected)
        self.assertEqual(app.stop(), 0)
        self.assertEqual(app.stderr_text(), "")


class WithoutBusTest(OrcaCase):
    """No accessibility bus, or no session bus at all: the game starts and plays as ever, and starts nothing."""

    def test_plays_without_an_accessibility_bus(self):
        for what, kwargs in [("no accessibility bus", {"a11y": False}), ("no session bus", {"session": False})]:
            with self.subTest(what):
                desktop = self.desktop(**kwargs)
                app = self.start(env=desktop.env)
                self.expect(app, START, "first picture", timeout=2.0)
                self.server.focus(app.window)
                goat = START.copy(right={"vlk", "kapusta"}, cargo="koza")
                for step, key, state in [("2", "2", goat), ("KP_Enter: across", "KP_Enter",
                                                            goat.copy(left={"koza"}, right={"vlk", "kapusta"},
                                                                      cargo=None, boat="left"))]:
                    self.server.press_chord(key)
                    self.expect(app, state, step)
                if kwargs.get("a11y") is False:
                    # The session's bus could start the accessibility bus for the game (it is a service of the
                    # session's bus); the game asks without starting it.
                    owner = subprocess.run(
                        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                        env=desktop.env, capture_output=True, text=True)
                    self.assertIn("boolean false", owner.stdout, owner.stderr)
                self.assertEqual(app.stop(), 0)
                self.assertEqual(app.stderr_text(), "")
                app.close()


def main():
    parser = cli.game_parser(__doc__)
    cli.run(parser, e2e.ARGS)


if __name__ == "__main__":
    main()
