// Resource look-up in the table that the build embedded into the program.
#include "platform/embedded/EmbeddedResources.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view name, TResourceType type)
{
    return FindEmbeddedResource(name, type);
}

void ForgetResourceData(std::span<const std::uint8_t> data)
{
    // The resources are read-only pages of the program file: dropping the
    // whole pages inside the span frees them, and a later read brings them
    // back from the file unchanged.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data.data()) + data.size()) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}
