// Resource look-up for the page: the resource set embedded into the module,
// and the pictures painted for dense screens (NAME@2X), which are files of
// the site that the page fetched for its factor (page.js) and holds until the
// game asks for them. A picture the page does not have (not its factor, or
// its fetch failed) is missing, as on a desktop build without it.
#include "platform/embedded/EmbeddedResources.h"

#include <emscripten.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The size of the page's file for the resource, or -1 when it has none.
EM_JS(int, ZarnoPageFileSize, (const char* name), {
    return Module.zarnoPage.fileSize(UTF8ToString(name));
});
// Copies the page's file for the resource to `to`; the page lets go of its copy.
EM_JS(void, ZarnoPageFileTake, (const char* name, void* to), {
    Module.zarnoPage.fileTake(UTF8ToString(name), to);
});

// Whether the page's file for the resource is still on its way, or came too late to be handed over yet.
EM_JS(int, ZarnoPageFilePending, (const char* name), {
    return Module.zarnoPage.pending(UTF8ToString(name)) ? 1 : 0;
});

} // namespace

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view name, TResourceType type)
{
    if (auto embedded = FindEmbeddedResource(name, type))
        return embedded;
    if (type != TResourceType::RCData)
        return std::nullopt;
    // Taken from the page once, then kept for the run: a resource's bytes stay readable.
    static std::map<std::string, std::vector<std::uint8_t>, std::less<>> taken;
    const std::string key = UpperCaseName(name);
    auto found = taken.find(key);
    if (found == taken.end()) {
        const int size = ZarnoPageFileSize(key.c_str());
        if (size < 0)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (size > 0)
            ZarnoPageFileTake(key.c_str(), bytes.data());
        found = taken.emplace(key, std::move(bytes)).first;
    }
    return std::span<const std::uint8_t>(found->second.data(), found->second.size());
}

bool ResourcePending(std::string_view name)
{
    return ZarnoPageFilePending(UpperCaseName(name).c_str()) != 0;
}

void ForgetResourceData(std::span<const std::uint8_t> data)
{
    // The embedded bytes are part of the module's memory, and the page's files
    // are few and small: nothing is given back.
    (void)data;
}
