"""The Wine tests on unittest: one session of Wine for all of them, each named check a subtest, and a result that
prints one line per check and closes with "N passed, N failed" (the line platform/win32/backend.sh reads).

A check is one subtest: a failed one is counted and the test goes on with the next, as a player would see the
rest of the game. An error that stops a test half-way is one more failure ("<test>: ran to the end"). The game's
tests share one running game in their order; once one of them stopped half-way, the game is in no known state and
the rest of that class is not run.
"""

import os
import shutil
import sys
import unittest

from harness.looks import keep_shot
from prefix import SCREEN, Probe, Wine
from harness.xdriver import XServer


class Session:
    """The cross build's programs, the prefix, and the private X server with its probe (started when first
    asked for, ended by close())."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.exe = os.path.join(self.build, "zarno.exe")
        self.novlk = os.path.join(self.build, "tests", "wine", "zarno_novlk.exe")
        self.probe_exe = os.path.join(self.build, "tests", "wine", "probe.exe")
        self.standin = os.path.join(self.build, "tests", "wine", "uia", "uiautomationcore.dll")
        self.timer_probe = os.path.join(self.build, "tests", "wine", "zarno_timer_probe.exe")
        self.work = os.path.join(self.build, "wine-tests")
        self.failures_dir = os.path.join(self.work, "failures")
        self.wine = None
        self._server = self._probe = None

    def missing(self):
        return [p for p in (self.exe, self.novlk, self.probe_exe, self.timer_probe, self.standin)
                if not os.path.exists(p)]

    def prepare(self):
        os.makedirs(self.work, exist_ok=True)
        shutil.rmtree(self.failures_dir, ignore_errors=True)
        self.wine = Wine(self.work)
        self.wine.prepare()

    @property
    def server(self):
        if self._server is None:
            self._server = XServer(screen=f"{SCREEN[0]}x{SCREEN[1]}x24")
            self._probe = Probe(self.wine, self.probe_exe, self._server.name)
        return self._server

    @property
    def probe(self):
        return self.server and self._probe

    def close(self):
        """Ends Wine's processes of the prefix and the private X server."""
        if self.wine:
            self.wine.kill()
        if self._server:
            self._server.close()
        self._server = self._probe = None


session = None


def open_session(build):
    global session
    session = Session(build)
    return session


class WineTest(unittest.TestCase):
    """A test of the game under Wine, its checks named as the lines printed for them."""

    maxDiff = None

    def check(self, name, ok, detail=""):
        """One named check: a subtest that fails with `detail` unless `ok`; returns `ok`."""
        with self.subTest(name):
            if not ok:
                self.fail(detail or name)
        return bool(ok)

    def save(self, name, picture):
        return keep_shot(picture, "".join(c if c.isalnum() else "_" for c in name), session.failures_dir)


class OneGame(WineTest):
    """Tests that play on one game in their order (test_01_..., test_02_...); once one stops half-way, the rest
    of the class is skipped."""

    stopped = None

    def setUp(self):
        if type(self).stopped:
            self.skipTest(f"the game stopped in {type(self).stopped}")

    def run(self, result=None):
        result = result if result is not None else self.defaultTestResult()
        errors = len(result.errors)
        outcome = super().run(result)
        if len(result.errors) > errors:
            type(self).stopped = self._testMethodName
        return outcome


class Tally(unittest.TextTestResult):
    """Prints PASS or FAIL with each check's name; counts the checks (a test with no subtests is one check)."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = self.failed = 0
        self._with_subtests = set()

    def _line(self, ok, name, detail=""):
        if ok:
            self.passed += 1
            print(f"PASS {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}" + (f": {detail}" if detail else ""))
        sys.stdout.flush()

    @staticmethod
    def _detail(err):
        error = err[1]
        return str(error).splitlines()[0] if str(error) else type(error).__name__

    def addSubTest(self, test, subtest, err):
        self._with_subtests.add(test.id())
        name = subtest._message if isinstance(subtest._message, str) else subtest.id()
        if err is None:
            self._line(True, name)
        elif issubclass(err[0], test.failureException):
            # The check's own detail is its failure's message.
            self._line(False, name, str(err[1]).split("\n")[0])
        else:
            self._line(False, f"{name}: ran to the end", self._detail(err))
        super().addSubTest(test, subtest, err)

    def addSuccess(self, test):
        if test.id() not in self._with_subtests:
            self._line(True, test.shortDescription() or test.id())
        super().addSuccess(test)

    def addSkip(self, test, reason):
        # Not a check: a scenario that needs what the driver cannot do, named with why.
        print(f"SKIP {test.shortDescription() or test.id()}: {reason}")
        sys.stdout.flush()
        super().addSkip(test, reason)

    def addError(self, test, err):
        self._line(False, f"{test.id()}: ran to the end", self._detail(err))
        super().addError(test, err)

    def addFailure(self, test, err):
        self._line(False, test.id(), self._detail(err))
        super().addFailure(test, err)


def run(modules, names=()):
    """Runs the tests of `modules` in their order, or those `names` gives (e.g. test_timers.TestTimers); the
    number of failed checks."""
    loader = unittest.TestLoader()
    if names:
        suite = loader.loadTestsFromNames(names)
    else:
        suite = unittest.TestSuite(loader.loadTestsFromModule(module) for module in modules)
    runner = unittest.TextTestRunner(stream=sys.stderr, verbosity=0, resultclass=Tally)
    result = runner.run(suite)
    print(f"{result.passed} passed, {result.failed} failed")
    return result.failed
