#!/bin/sh
# Runs the Windows program's tests under Wine: tests/wine/run.sh <cross-build-dir>
exec /usr/bin/python3 "$(dirname "$0")/run_wine_tests.py" "$@"
