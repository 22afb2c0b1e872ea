"""The prefix at 192 dots per inch (LogPixels): the window twice as large, its pictures exactly those painted for
twice the size, a winning game played at doubled coordinates. Then 1920 dots per inch on the 1024 x 768 screen,
where no factor but 1 fits: the client area still the whole picture, neither widened to the title bar's smallest
width nor cut to the screen. Each on an X server of its own, after the others' has ended."""

import numpy as np

import checks
from harness.compose import differences
from game import CLIENT, START, Game
from playing import play_winning_game
from prefix import SCREEN, Probe, screen_at_dpi


class TestDpi(checks.WineTest):
    @classmethod
    def setUpClass(cls):
        # The screens at other dots per inch are X servers of their own, with the prefix set for them.
        checks.session.close()

    def test_doubled_at_192_dpi(self):
        s = checks.session
        run_dense_game(s.wine, s.probe_exe, s.exe, self)

    def test_no_factor_fits_at_1920_dpi(self):
        s = checks.session
        run_absurd_dpi(s.wine, s.probe_exe, s.exe, self)


def run_dense_game(wine, probe_exe, exe, test):
    """The game in a prefix set to 192 dots per inch, on a screen with room for twice its size."""
    with screen_at_dpi(wine, 192, "2560x1600x24") as server:
        probe = Probe(wine, probe_exe, server.name)
        game = Game(server, wine, probe, exe, test, scale=2)
        try:
            test.check("at 192 dpi: the client area is 1266 x 956", game.facts.get("client_size") == "1266x956",
                          str(game.facts.get("client_size")))
            game.expect("at 192 dpi: the first picture, from the pictures for twice the size", START, timeout=5)
            s = play_winning_game(game, "at 192 dpi: ")
            picture = game.app.screenshot()
            red = int(np.count_nonzero(np.all(picture == [255, 0, 0], axis=2) & game.band))
            test.check("at 192 dpi: the success message in letters twice the height",
                          s is not None and s.message and red > 1000,
                          f"{red} red pixels")
            test.save("won at 2x", picture)
            code = game.close()
            test.check("at 192 dpi: closing the window ends the program with status 0", code == 0, f"status {code}")
        finally:
            game.stop()


def run_absurd_dpi(wine, probe_exe, exe, test):
    """The game in a prefix set to 1920 dots per inch on a 1024 x 768 screen: no factor fits, so 1 is kept."""
    with screen_at_dpi(wine, 1920, f"{SCREEN[0]}x{SCREEN[1]}x24") as server:
        probe = Probe(wine, probe_exe, server.name)
        game = Game(server, wine, probe, exe, test, scale=1)
        try:
            size = game.facts.get("client_size")
            test.check("at 1920 dpi on 1024 x 768: the client area is the whole picture, 633 x 478",
                          size == "633x478", str(size))
            # Its frame alone (a title bar some 360 pixels high) leaves no room for
            # the whole client area on this screen: every row of it on the screen
            # shows the picture, across its whole width.
            top = int(game.facts["client_origin"].split(",")[1])
            rows = min(CLIENT[1], SCREEN[1] - top)
            expected = game.composer.client(START)[:rows]
            picture, ok = game.app.wait_picture(lambda p: not differences(p, expected, False, None), timeout=5,
                                                size=(CLIENT[0], rows))
            detail = "" if ok else differences(picture, expected, False, None) + "; seen " + test.save(
                "at 1920 dpi", picture)
            test.check(f"at 1920 dpi on 1024 x 768: the {rows} rows of the client area on the screen show the "
                          "first picture, all of its width", rows > 0 and ok, detail)
            code = game.close()
            test.check("at 1920 dpi: closing the window ends the program with status 0", code == 0,
                          f"status {code}")
        finally:
            game.stop()
