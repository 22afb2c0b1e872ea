# What the build asks of the SDL backend before it builds anything; read by
# zarno_read_backend (CMakeLists.txt at the top) for every backend in the list.

# The game's window on Linux: the backend of a build for Linux unless another is asked for.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(native ON)
endif()
# The real program in a real window on a private Xvfb, beside the game's tests;
# the window figures' programs beside the benchmarks.
set(tests tests/e2e)
set(bench bench/window)
