"""The command line of a harness: its options parsed into the Namespace its tests read, the rest given to
unittest (test names, unittest's own options)."""

import argparse
import sys
import unittest


def game_parser(doc):
    """The options of a harness that tests the game, named by the first line of its `doc`: the program, its build
    without the wolf's picture, and the folder of the pictures it is compared with. The harness adds its own."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--zarno", required=True)
    parser.add_argument("--zarno-novlk", required=True)
    parser.add_argument("--resources", required=True)
    return parser


def run(parser, args):
    """Parses the command line with `parser` into `args`, one field an option, and runs the tests of the script
    started with what the parser does not know, each test named as it runs."""
    parsed, rest = parser.parse_known_args()
    vars(args).update(vars(parsed))
    unittest.main(argv=[sys.argv[0], "-v", *rest])
