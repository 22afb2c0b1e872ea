# What the build asks of the Win32 backend before it builds anything; read by
# zarno_read_backend (CMakeLists.txt at the top) for every backend in the list.

# The native Windows program: the backend of a build for Windows (the mingw-w64 toolchain).
if(WIN32)
    set(native ON)
endif()
# The window shows the 91 x 90 boat of zarno.ico. Windows' icon resource holds
# that same image first, then the sizes Explorer and the taskbar ask for.
set(icon ${ZARNO_ROOT}/resources/icons/windows/zarno.ico)
# The programs tests/wine/run.sh plays under Wine.
set(tests tests/wine)
