"""The error box of a program whose wolf picture is missing, at the start and on a restart, and its clean end."""

import subprocess

import numpy as np

import checks
from game import RESTART
from prefix import BOX_TITLE, CAPTION
from harness.xdriver import DriverError


class TestErrorBox(checks.WineTest):
    def test_error_box(self):
        s = checks.session
        check_error_box(s.server, s.wine, s.probe, s.novlk, self)


def check_error_box(server, wine, probe, exe, test):
    """A program without the wolf's picture reports it in the error box and carries on."""
    proc = subprocess.Popen([wine.loader, exe], env=dict(wine.env, DISPLAY=server.name), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def look_at_box(when):
            try:
                box = server.wait_window(BOX_TITLE, timeout=30, alive=proc)
            except DriverError as error:
                test.check(f"error box {when}: appears, titled {BOX_TITLE!r}", False, str(error))
                return False
            test.check(f"error box {when}: appears, titled {BOX_TITLE!r}", True)
            facts = probe.ask("box", BOX_TITLE)
            text = facts.get("text", "")
            test.check(f"error box {when}: the text names the missing picture",
                          "vlk" in text and text.endswith("."), repr(text))
            test.check(f"error box {when}: an OK button only", facts.get("ok_button") == "1"
                          and facts.get("cancel_button") == "0", str(facts))
            # Before the window is shown, the box stands on its own (with a taskbar button of its own).
            owner = "" if when == "at the start" else CAPTION
            test.check(f"error box {when}: owned by " + ("the game's window" if owner else "no window"),
                          facts.get("owner") == owner, repr(facts.get("owner")))
            # Wine's error icon is a red disc with a white cross; the warning icon is yellow, the others blue.
            red = yellow = 0
            if facts.get("icon") == "1" and "icon_rect" in facts:
                x0, y0, x1, y1 = (int(v) for v in facts["icon_rect"].split(","))
                r, g, b = np.moveaxis(server.grab(box, x0, y0, x1 - x0, y1 - y0).astype(int), 2, 0)
                red = int(np.count_nonzero((r > 150) & (g < 100) & (b < 100)))
                yellow = int(np.count_nonzero((r > 150) & (g > 150) & (b < 100)))
            test.check(f"error box {when}: the error icon (red)", red > 200 and red > 4 * yellow,
                          f"{red} red and {yellow} yellow pixels, {facts}")
            probe.ask("ok", BOX_TITLE)
            try:
                server.wait_gone(BOX_TITLE, timeout=10)
                test.check(f"error box {when}: OK closes it", True)
            except DriverError as error:
                test.check(f"error box {when}: OK closes it", False, str(error))
                return False
            return True

        if not look_at_box("at the start"):
            return
        try:
            window = server.wait_window(CAPTION, timeout=15, alive=proc)
        except DriverError as error:
            test.check("after the error box the game's window appears", False, str(error))
            return
        test.check("after the error box the game's window appears", proc.poll() is None)
        # The restart (a new game) fails the same way: the loop carried on and reports it again.
        facts = probe.ask("window", CAPTION)
        left, top, _, _ = (int(v) for v in facts["window_rect"].split(","))
        cx, cy = (int(v) for v in facts["client_origin"].split(","))
        wx, wy = server.position(window)
        server.move_to(wx + cx - left + RESTART[0], wy + cy - top + RESTART[1])
        server.button(True)
        server.button(False)
        if not look_at_box("on a restart"):
            return
        probe.ask("close", CAPTION)
        try:
            code = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            code = None
        test.check("the program without the wolf still ends cleanly when closed", code == 0, f"status {code}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
