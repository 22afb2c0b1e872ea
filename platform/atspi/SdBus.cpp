// Loading sd-bus at run time.
#include "platform/atspi/SdBus.h"

#include <dlfcn.h>

namespace {

TSdBus* Load()
{
    // Kept for the rest of the process: the library stays mapped once loaded.
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static TSdBus functions;
#define ZARNO_SD_BUS_LOOKUP(name)                                                                                      \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                       \
    if (!functions.name)                                                                                               \
        return nullptr;
    ZARNO_SD_BUS_FUNCTIONS(ZARNO_SD_BUS_LOOKUP)
#undef ZARNO_SD_BUS_LOOKUP
    return &functions;
}

} // namespace

const TSdBus* LoadSdBus()
{
    static const TSdBus* const loaded = Load();
    return loaded;
}
