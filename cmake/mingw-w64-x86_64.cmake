# Cross build for 64-bit Windows with Debian's mingw-w64 tool chain
# (g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARNO_MINGW_PREFIX x86_64-w64-mingw32)
# The win32 thread model is enough for the game (one thread) and needs no
# winpthread; the posix flavour serves when only it is installed.
foreach(flavour win32 posix)
    find_program(ZARNO_MINGW_CXX ${ZARNO_MINGW_PREFIX}-g++-${flavour})
    find_program(ZARNO_MINGW_CC ${ZARNO_MINGW_PREFIX}-gcc-${flavour})
endforeach()
if(NOT ZARNO_MINGW_CXX OR NOT ZARNO_MINGW_CC)
    find_program(ZARNO_MINGW_CXX ${ZARNO_MINGW_PREFIX}-g++ REQUIRED)
    find_program(ZARNO_MINGW_CC ${ZARNO_MINGW_PREFIX}-gcc REQUIRED)
endif()
set(CMAKE_C_COMPILER ${ZARNO_MINGW_CC})
set(CMAKE_CXX_COMPILER ${ZARNO_MINGW_CXX})
find_program(CMAKE_RC_COMPILER ${ZARNO_MINGW_PREFIX}-windres REQUIRED)
find_program(CMAKE_AR ${ZARNO_MINGW_PREFIX}-ar REQUIRED)
find_program(CMAKE_RANLIB ${ZARNO_MINGW_PREFIX}-ranlib REQUIRED)
find_program(CMAKE_OBJDUMP ${ZARNO_MINGW_PREFIX}-objdump)
find_program(CMAKE_STRIP ${ZARNO_MINGW_PREFIX}-strip)

# Libraries and headers of the target come from the mingw-w64 tree only;
# programs of the build machine (and header-only sources found with
# NO_CMAKE_FIND_ROOT_PATH, such as stb) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZARNO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained exe: the C and C++ run-time libraries linked in. No time
# stamp in the PE header, so that two builds of one commit give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Wine runs the cross-built programs, should anything ask to.
find_program(ZARNO_WINE wine)
if(ZARNO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARNO_WINE})
endif()
