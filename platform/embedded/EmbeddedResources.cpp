// Resource look-up in the table that the build embedded into the program.
#include "platform/embedded/EmbeddedResources.h"

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view name, TResourceType type)
{
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        const TEmbeddedResource& r = kEmbeddedResources[i];
        if (r.Type == type && SameResourceName(r.Name, name))
            return std::span<const std::uint8_t>(r.Data, std::size_t(r.End - r.Data));
    }
    return std::nullopt;
}
