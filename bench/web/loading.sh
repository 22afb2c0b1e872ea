#!/bin/sh
# Builds the page (Release, in build/web), installs Lighthouse as
# bench/web/package-lock.json pins it (into build/web/lighthouse) and prints
# the page's loading figures. Extra arguments go to loading.py, for example:
# bench/web/loading.sh --loads 15
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
emcmake cmake -S "$root" -B "$root/build/web" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/web" -j "$(nproc)" --target zarno >/dev/null
npm_dir="$root/build/web/lighthouse"
mkdir -p "$npm_dir"
cp "$root/bench/web/package.json" "$root/bench/web/package-lock.json" "$npm_dir/"
(cd "$npm_dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
# Debian's own Python: the bare page's picture needs its python3-pil and python3-numpy.
exec /usr/bin/python3 "$root/bench/web/loading.py" --site "$root/build/web/site" \
    --lighthouse "$npm_dir/node_modules/lighthouse/cli/index.js" "$@"
