# shellcheck shell=bash
# Sourced by tools/deps, tools/test and tools/release, with $root the source
# tree: $backends, the list of backends as ZARNO_BACKENDS at the top of
# CMakeLists.txt has it (the one place it is written), and load_backend NAME,
# which reads platform/NAME/backend.sh, after forgetting what the one read
# before declared. A backend.sh may set
#   native      the system (uname -s) on which a build picks the backend by itself
#   deps_build  the Debian packages that building its program needs
#   deps_test   those that testing it needs
# and define
#   backend_test     the stages tools/test runs for it (with tools/test's helpers)
#   backend_release  the packages tools/release makes of it (with tools/release's)
# shellcheck disable=SC2154 # $root is the sourcing tool's
backends=$(sed -n 's/^set(ZARNO_BACKENDS \(.*\))$/\1/p' "$root/CMakeLists.txt")
if [ -z "$backends" ]; then
    echo "no list of backends (set(ZARNO_BACKENDS ...)) in $root/CMakeLists.txt" >&2
    exit 1
fi

# shellcheck disable=SC1090,SC2034 # the variables are for the tools that source this
load_backend() {
    native=""
    deps_build=""
    deps_test=""
    unset -f backend_test backend_release
    . "$root/platform/$1/backend.sh"
}
