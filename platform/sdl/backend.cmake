# What the build asks of the SDL backend before it builds anything; read by
# zarno_read_backend (CMakeLists.txt at the top) for every backend in the list.

# The game's window on Linux: the backend of a build for Linux unless another is asked for.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(native ON)
endif()
# The icon's pictures painted for the hicolor theme, N x N with alpha, as
# MAINICON_<N>: the window gives them to the window manager beside the 91 x 90 boat.
file(GLOB icon_sizes RELATIVE ${ZARNO_ROOT}/resources/icons/hicolor ${ZARNO_ROOT}/resources/icons/hicolor/*x*)
foreach(size ${icon_sizes})
    string(REGEX REPLACE "x.*" "" side ${size})
    list(APPEND resources MAINICON_${side} RCData ${ZARNO_ROOT}/resources/icons/hicolor/${size}/apps/zarno.png)
endforeach()
# The real program in a real window on a private Xvfb, under a private
# sway (tests/wayland) and read by Orca (tests/orca), beside the game's tests;
# the window figures' programs beside the benchmarks.
set(tests tests/e2e tests/wayland tests/orca)
set(bench bench/window)
