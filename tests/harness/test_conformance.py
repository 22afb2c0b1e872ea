#!/usr/bin/python3
"""The shared scenarios' data (tests/data/scenarios.json over games.json), as every driver plays it: each step
acts on what the game has (a zone of the window definition, a key of keys.json, a corner, a box, a pointer
shape), each scenario's games exist and chain, and the rows the build registers are the suite's own.

Usage: test_conformance.py [--rows NAME...] [unittest names...]   (--rows: the rows as the build names them)
"""

import argparse
import sys
import unittest

from harness import conformance, driver, oracle

ARGS = argparse.Namespace(rows=None)
MODIFIERS = {"Control_L", "Shift_L", "Alt_L"}   # the modifier keys a driver holds for a chord


class DataTest(unittest.TestCase):
    def test_every_step_acts_on_what_the_game_has(self):
        zones = {z.name for z in conformance.ZONES.zones}
        for scenario in oracle.SCENARIOS:
            with self.subTest(scenario=scenario["name"]):
                self.assertIn(scenario["by"], ("click", "key"))
                for name in scenario["games"]:
                    self.assertIn(name, oracle.GAMES)
                for step in oracle.games(scenario["games"], conformance.START):
                    kind, what = conformance.action(step, scenario["by"]) or (None, None)
                    if kind in ("click", "double") or (kind == "point" and what is not None):
                        self.assertIn(what, zones, step.what)
                    if kind in ("key", "answer"):
                        held, key = oracle.chord(what)
                        self.assertIn(key, oracle.KEYS, step.what)
                        self.assertLessEqual(set(held), MODIFIERS, step.what)
                    if step.at is not None:
                        self.assertEqual(kind, "click", step.what)
                        conformance.point_of(what, step.at)     # a corner the zone has
                    self.assertIn(step.pointer, (None, driver.POINTER_HAND, driver.POINTER_ARROW), step.what)
                    self.assertIn(step.box, (None, "help"), step.what)
                    self.assertFalse(step.crossing and step.still, step.what)

    def test_a_scenario_needs_what_its_steps_do(self):
        needs = {s["name"]: conformance.needs(s) for s in oracle.SCENARIOS}
        self.assertEqual(needs["won by clicks"], set())
        self.assertEqual(needs["won by keys"], {driver.KEYS})
        self.assertEqual(needs["double click on the ferryman"], {driver.DOUBLE_CLICK})
        self.assertEqual(needs["input during the help box"], {driver.KEYS, driver.BOX, driver.INPUT_DURING_BOX})
        self.assertEqual(needs["the hand over live zones"], {driver.KEYS, driver.POINTER})

    def test_the_rows_the_build_registers_are_the_suites(self):
        if ARGS.rows is None:
            self.skipTest("run by hand: no --rows from the build")
        self.assertEqual(ARGS.rows, conformance.row_names())
        self.assertEqual(len(set(ARGS.rows)), len(ARGS.rows), "two scenarios named alike")
        case = conformance.suite(lambda: None)
        self.assertEqual(sorted(ARGS.rows), sorted(n for n in dir(case) if n.startswith("test_")))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", nargs="*")
    parsed, rest = parser.parse_known_args()
    vars(ARGS).update(vars(parsed))
    unittest.main(argv=[sys.argv[0], "-v", *rest])
