"""The client area's pictures against what it should show, for any harness.

A harness gives a function that takes a picture of the client area (RGB rows,
as compose.Composer makes them), the composer of the factor it plays at and,
where it can tell, the game's activity (harness.waits); Looks waits for a
state's picture, checks that a picture stays and plays games step by step with
the harness's own click or key; keep_shot keeps a picture that differs. The
waits follow the game (harness.waits): a slow machine makes them longer.

    looks = Looks(app.screenshot, Composer(resources), app.activity)
    picture, wrong = looks.wait(state, timeout=6.0)   # wrong is "" once the picture is right
    looks.play(steps, act, expect, expect_still)

PictureCase is the same for a unittest case, which fails naming the step and
keeps the shot.
"""

import os
import tempfile

from PIL import Image

from . import waits

from .compose import differences


def keep_shot(picture, name, folder=None):
    """Saves a picture as NAME.png (spaces and slashes made underscores) in `folder`, by default the
    temporary folder; returns its path."""
    folder = folder or tempfile.gettempdir()
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name.replace(" ", "_").replace("/", "_") + ".png")
    Image.fromarray(picture).save(path)
    return path


class Looks:
    def __init__(self, shoot, composer, activity=None):
        self.shoot = shoot
        self.activity = activity
        self.compose_with(composer)

    def compose_with(self, composer):
        """Expects the pictures of another composer (another factor) from now on."""
        self.composer = composer
        self.band = composer.band_mask()

    def wait(self, state, timeout, interval=0.03):
        """Takes pictures until one shows `state`: the last one and what is wrong with it ('' when it is right).
        Past `timeout` seconds (what a quiet machine needs) it gives up once the game is plainly idle on a wrong
        picture, else at waits.LIMIT."""
        expected = self.composer.client(state)
        picture, _ = waits.until(self.shoot, lambda p: not differences(p, expected, state.message, self.band),
                                 self.activity, least=timeout, interval=interval)
        return picture, differences(picture, expected, state.message, self.band)

    def stays(self, state, duration, interval=0.1):
        """Takes pictures while they show `state`, until `duration` seconds have passed since the game last did
        anything: the first that does not and what is wrong with it, or the last one and ''."""
        expected = self.composer.client(state)
        picture, _ = waits.steady(self.shoot, lambda p: not differences(p, expected, state.message, self.band),
                                  self.activity, duration, interval=interval)
        return picture, differences(picture, expected, state.message, self.band)

    @staticmethod
    def play(steps, act, expect, expect_still):
        """For each step (what, action, state, still): act(action), then expect(state, what), or when the step
        changes nothing expect_still(state, what). Stops at the first that returns False."""
        for what, action, state, still in steps:
            act(action)
            if (expect_still if still else expect)(state, what) is False:
                return False
        return True


class PictureCase:
    """What a unittest case of a harness adds to its own: the checks of Looks that fail naming the step,
    the shot kept as SHOTS-TEST-STEP.png in the temporary folder."""
    shots = "zarno"   # the kept shots' prefix, the harness's own
    poll = 0.03       # seconds between two pictures while one is awaited

    def keep(self, picture, what):
        return keep_shot(picture, f"{self.shots}-{self.id().split('.')[-1]}-{what}")

    def expect_on(self, looks, state, what, timeout):
        """Waits until the client area shows `state`; fails naming the step and what differs."""
        picture, wrong = looks.wait(state, timeout, self.poll)
        if wrong:
            self.fail(f"{what}: {wrong} (screenshot {self.keep(picture, what)})")
        return picture

    def expect_still_on(self, looks, state, what, timeout, duration):
        """The client area shows `state` and goes on showing it for `duration` seconds."""
        self.expect_on(looks, state, what, timeout)
        picture, wrong = looks.stays(state, duration)
        if wrong:
            self.fail(f"{what}: the picture changed: {wrong} (screenshot {self.keep(picture, what)})")
