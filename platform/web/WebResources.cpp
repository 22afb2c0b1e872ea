// Resource look-up for the page: the resource set embedded into the module,
// and the pictures painted for dense screens (NAME@2X), which are files of
// the site that the page fetched for its factor (page.js) and holds until the
// module takes them, with each density the page tells (TakePageFiles). A
// picture the page does not have (not its factor, or its fetch failed) is
// missing, as on a desktop build without it.
#include "platform/web/WebResources.h"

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

// The page's files taken so far, kept for the run: a resource's bytes stay readable.
std::map<std::string, std::vector<std::uint8_t>, std::less<>>& Taken()
{
    static std::map<std::string, std::vector<std::uint8_t>, std::less<>> taken;
    return taken;
}

} // namespace

std::vector<std::string> TakePageFiles(int factor)
{
    std::vector<std::string> onTheirWay;
    auto& taken = Taken();
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        const TEmbeddedResource& resource = kEmbeddedResources[i];
        if (resource.Type == TResourceType::Icon)
            continue;
        for (int f = 2; f <= factor; ++f) {
            if (factor % f != 0)
                continue;
            const std::string key = UpperCaseName(resource.Name) + "@" + std::to_string(f) + "X";
            if (taken.contains(key))
                continue;
            const int size = ZarnoPageFileSize(key.c_str());
            if (size >= 0) {
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
                if (size > 0)
                    ZarnoPageFileTake(key.c_str(), bytes.data());
                taken.emplace(key, std::move(bytes));
            } else if (ZarnoPageFilePending(key.c_str())) {
                onTheirWay.push_back(key);
            }
        }
    }
    return onTheirWay;
}

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view name, TResourceType type)
{
    if (auto embedded = FindEmbeddedResource(name, type))
        return embedded;
    if (type != TResourceType::RCData)
        return std::nullopt;
    const auto& taken = Taken();
    const auto found = taken.find(UpperCaseName(name));
    if (found == taken.end())
        return std::nullopt;
    return std::span<const std::uint8_t>(found->second.data(), found->second.size());
}

void ForgetResourceData(std::span<const std::uint8_t> data)
{
    // The embedded bytes are part of the module's memory, and the page's files
    // are few and small: nothing is given back.
    (void)data;
}
