# What tools/deps, tools/test and tools/release do for the web backend (read
# by them through tools/backends.sh).
deps_build="emscripten python3 python3-pil brotli webp"
deps_test="chromium firefox-esr python3-websocket brotli nodejs npm"

backend_test() {
    stage "Web page (Emscripten): build"
    # emcmake points CMake at Emscripten's toolchain; the build sets up the rest.
    if configure_and_build build/web -DCMAKE_BUILD_TYPE=Release --emcmake; then
        stage "Web page: tests in Chromium and Firefox ESR"
        run_ctest build/web -j "$(( jobs < 8 ? jobs : 8 ))" -L web
    else
        broken "the web build"
    fi
}
