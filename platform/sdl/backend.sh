# What tools/deps, tools/test and tools/release do for the SDL backend (read
# by them through tools/backends.sh).
native=Linux
deps_build="g++ pkg-config libsdl2-dev libx11-dev libsystemd-dev libwayland-dev wayland-protocols
    libxkbcommon-dev libdecor-0-dev fonts-dejavu-core"
deps_test="libbenchmark-dev xvfb xdotool x11-utils xfonts-base openbox metacity zenity python3 python3-xlib python3-pil python3-numpy
    tesseract-ocr tesseract-ocr-slk dbus-daemon python3-jeepney appstream desktop-file-utils strace lintian
    sway grim xwayland libwayland-dev libwayland-bin libxkbcommon-dev xkb-data
    libdecor-0-plugin-1-cairo adwaita-icon-theme
    orca at-spi2-core speech-dispatcher dbus-bin util-linux"

backend_test() {
    # With the benchmarks, each of which runs once, briefly, among the tests.
    stage "Linux, SDL window: build"
    if configure_and_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNO_BACKEND=sdl -DZARNO_BENCH=ON; then
        stage "Linux: unit, game, property, fault and artwork tests, the benchmarks once"
        run_ctest build/test -j "$jobs" -LE 'e2e|wayland|orca'
        stage "Linux: end-to-end tests of the real program"
        run_ctest build/test -j 4 -L e2e
        stage "Linux: the real program on Wayland, under sway at scales 1, 2, 3 and fractional ones"
        run_ctest build/test -j 3 -L wayland
        stage "Linux: the real program read by Orca, the screen reader"
        run_ctest build/test -j 1 -L orca
    else
        broken "the Linux build"
    fi
}

# The Debian package, which a Debian packager accepts: no error nor warning
# from lintian. Built with Debian's flags, hardened as dpkg-buildflags makes
# them with BIND_NOW beside its defaults (stack protector, fortified calls,
# read-only relocations), as the packager's build of the source release is.
backend_release() {
    (
        export DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow
        eval "$(cd "$work/src" && dpkg-buildflags --export=sh)"
        build linux -DZARNO_BACKEND=sdl -DCMAKE_INSTALL_PREFIX=/usr
    )
    local deb
    deb=$(cd "$work/linux" && ls zarno_*.deb)
    if ! lintian --fail-on error,warning "$work/linux/$deb"; then
        echo "lintian finds fault with $deb" >&2
        exit 1
    fi
    packages+=("$work/linux/$deb")
}
