// What a resource set that holds files only answers of decoded pictures: the
// program's embedded table and the Windows module carry every picture as its
// file from the start, and the program decodes each itself. (The page's
// resources, platform/web/WebResources.cpp, answer otherwise.)
#include "platform/Resources.h"
#include "platform/raster/Pixels.h"

std::optional<TPixels> TakeResourcePixels(std::string_view)
{
    return std::nullopt;
}

bool HasResourcePixels(std::string_view)
{
    return false;
}

std::optional<std::pair<int, int>> FindPictureSize(std::string_view)
{
    return std::nullopt;
}
