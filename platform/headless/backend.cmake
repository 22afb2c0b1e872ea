# What the build asks of the headless backend before it builds anything; read
# by zarno_read_backend (CMakeLists.txt at the top) for every backend in the list.

# No window, so never the backend a build picks by itself; the game's tests
# (tests/), the benchmarks (bench/) and the fuzz targets run on it in every build.
