"""The game under Wine on one running game, traced for its frames as it paints them: its window, an idle game,
the crossing's timings, and then what the shared scenarios (test_conformance.py) do not check: the success
message's letters, the click rules, the help box's buttons, icon and owner and the input it takes meanwhile, the
pointer's shapes as Windows has them, and the end of the program when its window is closed."""

import os

import checks
import playing
import timing
from game import START, Game


class TestGame(checks.OneGame):
    """One traced game, played through in the order of the tests."""

    @classmethod
    def setUpClass(cls):
        s = checks.session
        cls.game = Game(s.server, s.wine, s.probe, s.exe, cls.Checks(), env=s.wine.trace())
        print(f"info: zarno.exe is {os.path.getsize(s.exe)} bytes; "
              f"under Wine its window was mapped {cls.game.start_seconds:.2f} s after the launch")

    @classmethod
    def tearDownClass(cls):
        cls.game.stop()

    class Checks:
        """What the game's own checks are made with: the test being run."""

        current = None

        def check(self, *args):
            return self.current.check(*args)

        def save(self, *args):
            return self.current.save(*args)

    def setUp(self):
        super().setUp()
        self.Checks.current = self

    def test_01_first_picture(self):
        self.game.expect("the first picture", START, timeout=5)

    def test_02_window(self):
        playing.check_window(self.game, self)

    def test_03_idle(self):
        playing.check_idle(self.game, self)

    def test_04_crossing_frames(self):
        timing.check_crossing_frames(self.game, self)

    def test_05_system_loops(self):
        timing.check_system_loops(self.game, self)

    def test_06_success_message(self):
        playing.check_success_message(self.game, self)

    def test_07_click_rules(self):
        playing.check_click_rules(self.game)

    def test_08_help_box(self):
        playing.check_help(self.game, self)

    def test_09_pointer(self):
        playing.check_pointer(self.game, self)

    def test_10_close(self):
        code = self.game.close()
        self.check("closing the window ends the program with status 0", code == 0, f"status {code}")

