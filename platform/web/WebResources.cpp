// Resource look-up for the page: the resource set embedded into the module,
// and the pictures, which are files of the site that the page fetched and
// holds until the module takes them, with each density the page tells
// (TakePageFiles). Those drawn at 1 (NAME) the page fetches where the game
// draws them, before it does (their sizes are known from the start), those
// painted for dense screens (NAME@2X) for its factor; the browser decodes
// them (page/files.js, page/pictures.js), and the page writes each one's pixels into a raster the
// module allocates at the size it reports, which the picture then takes over
// whole. That raster is allocated as the picture is first drawn at its
// factor, after the game let go of the old factor's pictures and raster, so
// that the new factor's rasters take the span the old ones left (the
// module's memory never shrinks: a phone turned back and forth needs no more
// of it than the largest factor alone). A file the browser could not decode is handed over as it
// came, for the game's decoder to say what is wrong with it. A picture the
// page does not have (not its factor, or its fetch failed) is missing, as on
// a desktop build without it.
#include "platform/web/WebResources.h"

#include "platform/embedded/EmbeddedResources.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The page's side, each defined in library.js beside its prototype.
extern "C" {
// The size of the page's file for the resource, or -1 when it has none.
int ZarnoPageFileSize(const char* name);
// Copies the page's file for the resource to `to`; the page lets go of its copy.
void ZarnoPageFileTake(const char* name, void* to);

// The size of the page's decoded picture for the resource into out[0..1], or -1 there when it has none.
void ZarnoPagePictureSize(const char* name, int* out);
// Writes the page's decoded picture for the resource into rows of `stride`
// pixels from `to`, in the game's pixel format; the page lets go of it.
void ZarnoPagePictureTake(const char* name, void* to, int stride);

// The size the page's list gives the picture drawn at 1 into out[0..1], or -1 there when it has none.
void ZarnoPageOriginalSize(const char* name, int* out);

// The names of the page's pictures painted for `factor` (1: those drawn at
// 1), each followed by a space, written into `to` (`room` bytes) when they
// fit; their length in bytes.
int ZarnoPagePictureNames(int factor, char* to, int room);

// Whether the page's file for the resource is still on its way, or came too late to be handed over yet.
int ZarnoPageFilePending(const char* name);
}

namespace {

std::vector<std::string> PagePictureNames(int factor)
{
    std::string names(256, '\0');
    int length = ZarnoPagePictureNames(factor, names.data(), int(names.size()));
    if (length >= int(names.size())) {
        names.assign(std::size_t(length) + 1, '\0');
        length = ZarnoPagePictureNames(factor, names.data(), int(names.size()));
    }
    names.resize(std::size_t(length));
    std::vector<std::string> list;
    for (std::size_t at = 0, space; (space = names.find(' ', at)) != std::string::npos; at = space + 1)
        list.push_back(names.substr(at, space - at));
    return list;
}

// What the module took of the page's files as they came (one the browser
// could not decode), kept for the run so that their bytes stay readable.
using TPageFile = std::vector<std::uint8_t>;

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

// The decoded pictures of the factor told last that the page holds, not
// taken yet: each is taken as it is first drawn (TakeResourcePixels).
std::set<std::string, std::less<>>& OnThePage()
{
    static std::set<std::string, std::less<>> names;
    return names;
}

// Takes what the page holds for the resource `key`: its decoded picture (as
// it is first drawn), or the file as it came (one the browser could not
// decode, taken again should the page hand it over again, its factor come
// back, or a picture drawn at 1); false when that is still on its way.
bool TakeFromPage(const std::string& key)
{
    int picture[2] = {-1, -1};
    ZarnoPagePictureSize(key.c_str(), picture);
    if (picture[0] >= 0 && picture[1] >= 0) {
        OnThePage().insert(key);
        return true;
    }
    const int size = ZarnoPageFileSize(key.c_str());
    if (size >= 0) {
        TPageFile& file = Taken()[key];
        file.assign(static_cast<std::size_t>(size), 0);
        if (size > 0)
            ZarnoPageFileTake(key.c_str(), file.data());
        return true;
    }
    return !ZarnoPageFilePending(key.c_str());
}

} // namespace

std::vector<std::string> TakePageFiles(int factor)
{
    std::vector<std::string> onTheirWay;
    // The page keeps a decoded picture until it is taken: those it holds
    // now are noted again.
    OnThePage().clear();
    // Those drawn at 1, which the page holds only where the game draws them
    // (at 1, or in place of a painted one that did not come or was refused),
    // and always before it tells the game the factor: taken with the rest, so
    // that drawing never asks the page for them.
    for (const std::string& name : PagePictureNames(1)) {
        const std::string key = UpperCaseName(name);
        if (!TakenFile(key))
            TakeFromPage(key);
    }
    for (int f = 2; f <= factor; ++f) {
        if (factor % f != 0)
            continue;
        for (const std::string& name : PagePictureNames(f))
            if (!TakeFromPage(UpperCaseName(name)))
                onTheirWay.push_back(UpperCaseName(name));
    }
    return onTheirWay;
}

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view name, TResourceType type)
{
    if (auto embedded = FindEmbeddedResource(name, type))
        return embedded;
    if (type == TResourceType::Icon)
        return std::nullopt;
    // A picture drawn at 1, as the page's files were last taken (TakePageFiles).
    const TPageFile* file = TakenFile(name);
    if (!file)
        return std::nullopt;
    return std::span<const std::uint8_t>(file->data(), file->size());
}

std::optional<std::pair<int, int>> FindPictureSize(std::string_view name)
{
    // A picture drawn at 1 is fetched by the page only where the game draws
    // it (at 1, or in place of a painted one that did not come or was
    // refused), and always before that: its size comes with the page.
    int size[2] = {-1, -1};
    ZarnoPageOriginalSize(UpperCaseName(name).c_str(), size);
    if (size[0] < 0 || size[1] < 0)
        return std::nullopt;
    return std::pair(size[0], size[1]);
}

std::optional<TPixels> TakeResourcePixels(std::string_view name)
{
    const auto found = OnThePage().find(UpperCaseName(name));
    if (found == OnThePage().end())
        return std::nullopt;
    const std::string key = *found;
    OnThePage().erase(found);
    int size[2] = {-1, -1};
    ZarnoPagePictureSize(key.c_str(), size);
    if (size[0] < 0 || size[1] < 0)
        return std::nullopt;
    TPixels pixels(size[0], size[1]);
    ZarnoPagePictureTake(key.c_str(), pixels.Empty() ? nullptr : pixels.Row(0), pixels.Stride());
    return pixels;
}

bool HasResourcePixels(std::string_view name)
{
    return OnThePage().contains(UpperCaseName(name));
}

void ForgetResourceData(std::span<const std::uint8_t> data)
{
    // The embedded bytes are part of the module's memory, and the page's files
    // handed over as they came are few and small: nothing is given back.
    (void)data;
}
