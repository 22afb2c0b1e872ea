// Resource look-up for the page: the resource set embedded into the module,
// and the pictures painted for dense screens (NAME@2X), which are files of
// the site that the page fetched for its factor and had the browser decode
// (page.js), and holds until the module takes them, with each density the
// page tells (TakePageFiles): the page writes each picture's pixels into a
// raster the module allocates at the size it reports, which the picture then
// takes over whole. A file the browser could not decode is handed over as it
// came, for the game's decoder to say what is wrong with it. A picture the
// page does not have (not its factor, or its fetch failed) is missing, as on
// a desktop build without it.
#include "platform/web/WebResources.h"

#include "platform/embedded/EmbeddedResources.h"

#include <emscripten.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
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

// The size of the page's decoded picture for the resource into out[0..1], or -1 there when it has none.
EM_JS(void, ZarnoPagePictureSize, (const char* name, int* out), {
    const size = Module.zarnoPage.pictureSize(UTF8ToString(name));
    HEAP32[out >> 2] = size ? size[0] : -1;
    HEAP32[(out >> 2) + 1] = size ? size[1] : -1;
});
// Writes the page's decoded picture for the resource into rows of `stride`
// pixels from `to`, in the game's pixel format; the page lets go of it.
EM_JS(void, ZarnoPagePictureTake, (const char* name, void* to, int stride), {
    Module.zarnoPage.pictureTake(UTF8ToString(name), to, stride);
});

// Whether the page's file for the resource is still on its way, or came too late to be handed over yet.
EM_JS(int, ZarnoPageFilePending, (const char* name), {
    return Module.zarnoPage.pending(UTF8ToString(name)) ? 1 : 0;
});

// What the module took of a page's file: its decoded picture, until a
// picture takes its raster over, or the file as it came (one the browser
// could not decode), kept for the run so that its bytes stay readable.
struct TPageFile {
    TPixels Pixels;
    bool Decoded = false;
    std::vector<std::uint8_t> Bytes;
    bool Raw = false;
};

std::map<std::string, TPageFile, std::less<>>& Taken()
{
    static std::map<std::string, TPageFile, std::less<>> taken;
    return taken;
}

TPageFile* TakenFile(std::string_view name)
{
    auto& taken = Taken();
    const auto found = taken.find(UpperCaseName(name));
    return found == taken.end() ? nullptr : &found->second;
}

} // namespace

std::vector<std::string> TakePageFiles(int factor)
{
    std::vector<std::string> onTheirWay;
    auto& taken = Taken();
    // A decoded picture of another factor that no picture took is let go of.
    for (auto& [key, file] : taken)
        if (file.Decoded && factor % std::atoi(key.c_str() + key.rfind('@') + 1) != 0) {
            file.Pixels = TPixels();
            file.Decoded = false;
        }
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        const TEmbeddedResource& resource = kEmbeddedResources[i];
        if (resource.Type == TResourceType::Icon)
            continue;
        for (int f = 2; f <= factor; ++f) {
            if (factor % f != 0)
                continue;
            const std::string key = UpperCaseName(resource.Name) + "@" + std::to_string(f) + "X";
            int picture[2] = {-1, -1};
            ZarnoPagePictureSize(key.c_str(), picture);
            if (picture[0] >= 0 && picture[1] >= 0) {
                TPageFile& file = taken[key];
                file.Pixels = TPixels();
                file.Pixels = TPixels(picture[0], picture[1]);
                ZarnoPagePictureTake(key.c_str(), file.Pixels.Empty() ? nullptr : file.Pixels.Row(0),
                                     file.Pixels.Stride());
                file.Decoded = true;
                continue;
            }
            // A file the browser could not decode (taken again should the
            // page hand it over again, its factor come back).
            const int size = ZarnoPageFileSize(key.c_str());
            if (size >= 0) {
                TPageFile& file = taken[key];
                file.Bytes.assign(static_cast<std::size_t>(size), 0);
                if (size > 0)
                    ZarnoPageFileTake(key.c_str(), file.Bytes.data());
                file.Raw = true;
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
    const TPageFile* file = TakenFile(name);
    if (!file || !file->Raw)
        return std::nullopt;
    return std::span<const std::uint8_t>(file->Bytes.data(), file->Bytes.size());
}

std::optional<TPixels> TakeResourcePixels(std::string_view name)
{
    TPageFile* file = TakenFile(name);
    if (!file || !file->Decoded)
        return std::nullopt;
    file->Decoded = false;
    return std::exchange(file->Pixels, TPixels());
}

bool HasResourcePixels(std::string_view name)
{
    const TPageFile* file = TakenFile(name);
    return file && file->Decoded;
}

void ForgetResourceData(std::span<const std::uint8_t> data)
{
    // The embedded bytes are part of the module's memory, and the page's files
    // are few and small: nothing is given back.
    (void)data;
}
