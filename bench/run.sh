#!/bin/sh
# Builds the benchmarks (Release, in build/bench, on this machine's backend,
# whose own are the SDL window's figures) and prints one table of every
# figure. Extra arguments go to report.py, for example
#   bench/run.sh --runs 5 --reps 10 --window-runs 10
#   bench/run.sh --skip-window          (no Xvfb: the repaint figures only)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZARNO_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARNO_BENCH=ON -DZARNO_TESTS=OFF >/dev/null
# A failed build ends the run; its messages are shown.
log="$build.build.log"
cmake --build "$build" -j "$(nproc)" --target zarno_benchmarks >"$log" 2>&1 || { cat "$log"; exit 1; }
# Debian's own Python: the window figures need its python3-xlib and python3-numpy.
exec /usr/bin/python3 "$root/bench/report.py" --build "$build" "$@"
