#!/bin/sh
# Builds the page (Release, in build/web) and prints the page's figures.
# Extra arguments go to figures.py, for example: bench/web/run.sh --loads 15 --crossings 6
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
emcmake cmake -S "$root" -B "$root/build/web" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/web" -j "$(nproc)" --target zarno_site >/dev/null
# The same with function names, for the sampling profile of presenting.
emcmake cmake -S "$root" -B "$root/build/web-named" -DCMAKE_BUILD_TYPE=Release -DZARNO_TESTS=OFF \
    -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs >/dev/null
cmake --build "$root/build/web-named" -j "$(nproc)" --target zarno_site >/dev/null
# Debian's own Python: the figures need its python3-pil and python3-numpy.
exec /usr/bin/python3 "$root/bench/web/figures.py" --site "$root/build/web/site" \
    --named-site "$root/build/web-named/site" "$@"
