#!/bin/sh
# Runs the Windows program's tests under Wine: tests/wine/run.sh <cross-build-dir> [test names]
# The tests' own package (harness) is imported from the tests folder.
tests=$(cd "$(dirname "$0")/.." && pwd)
PYTHONPATH="$tests${PYTHONPATH:+:$PYTHONPATH}" exec /usr/bin/python3 "$tests/wine/run_wine_tests.py" "$@"
