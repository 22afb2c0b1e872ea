"""The system timer period a crossing asks for and gives back, and the backend's own timer schedule."""

import checks
import timing


class TestTimers(checks.WineTest):
    def test_timer_period(self):
        s = checks.session
        timing.check_timer_period(s.server, s.wine, s.probe, s.exe, self)

    def test_timer_schedule(self):
        s = checks.session
        timing.check_timer_schedule(s.server, s.wine, s.timer_probe, self)
