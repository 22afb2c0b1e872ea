# What tools/deps, tools/test and tools/release do for the headless backend
# (read by them through tools/backends.sh): the game's own tests, under the
# sanitizers, and the fuzz targets, all on this backend.
deps_build="g++ fonts-dejavu-core"
deps_test="googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev python3 python3-pil python3-numpy
    clang libclang-rt-14-dev valgrind"

backend_test() {
    stage "Sanitizers (AddressSanitizer, UndefinedBehaviorSanitizer, leaks): build"
    if configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DZARNO_BACKEND=headless -DZARNO_SANITIZE=ON; then
        stage "Sanitizers: tests"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            run_ctest build/asan -j "$jobs" -LE e2e -E '^artwork$'
    else
        broken "the sanitizer build"
    fi

    stage "Fuzzing: the picture readers, the window-definition reader and whole games, 20 s each"
    if fuzz/run.sh 20 bmp png form events; then
        passed=$((passed + 4))
    else
        broken "a fuzz target found a fault (see build/fuzz/findings)"
    fi
}
