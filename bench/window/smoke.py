#!/usr/bin/python3
"""The window figures' programs run once, briefly, on a private Xvfb: each must give its figures.

Usage: bench/window/smoke.py PRESENT_BENCH BARE_WINDOW   (tools/test runs it through ctest)
"""

import json
import os
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness.xdriver import XServer, _end_process

TICKS = 30  # of one crossing


def main():
    present_bench, bare = sys.argv[1:3]
    with XServer() as server:
        env = dict(os.environ, DISPLAY=server.name)
        run = subprocess.run([present_bench, "1"], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            sys.exit(f"{present_bench} failed ({run.returncode}): {run.stderr.strip()}")
        figures = json.loads(run.stdout)
        if figures["frames"] != TICKS or not figures["frame_median_ms"] > 0:
            sys.exit(f"{present_bench}: one crossing gave {figures['frames']} frames, not {TICKS}: {run.stdout.strip()}")
        # The bare window prints its figure, then waits for events as a window does.
        proc = subprocess.Popen([bare, "present", "3"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        try:
            line = proc.stdout.readline()
        finally:
            _end_process(proc)
            error = proc.stderr.read()
            proc.stdout.close()
            proc.stderr.close()
        if not line:
            sys.exit(f"{bare} gave no figure: {error.strip()}")
        if not json.loads(line)["present_median_ms"] > 0:
            sys.exit(f"{bare}: {line.strip()}")
    print(f"present bench: {figures['frames']} frames; bare window: {line.strip()}")


if __name__ == "__main__":
    main()
