# What the build asks of the web backend before it builds anything; read by
# zarno_read_backend (CMakeLists.txt at the top) for every backend in the list.

# The page: the backend of a build with Emscripten.
if(EMSCRIPTEN)
    set(native ON)
endif()
# The game's errors are C++ exceptions caught by the error report:
# WebAssembly's own exception handling carries them. The pixel loops use
# its vector instructions, and block copies its own memory.copy (every
# browser of the last years has all three).
set(options -fwasm-exceptions -msimd128 -mbulk-memory)
# The page's tests run in a browser on this machine.
set(tests tests/web)
