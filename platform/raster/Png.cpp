// PNG decoding over Debian's stb_image, PNG only.
#include "platform/raster/Png.h"

#include "platform/raster/Bmp.h"
#include "platform/System.h"
#include "platform/raster/ThirdParty.h"

#include <algorithm>
#include <memory>
#include <string>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// Its faults are told in the game's words (ChunkFault), never with its own tags.
#define STBI_NO_FAILURE_STRINGS
#define STB_IMAGE_STATIC
// The pictures are decoded on the game's one thread: stb_image needs no
// thread-local state, which WebAssembly without threads cannot have.
#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_IMPLEMENTATION
ZARNO_THIRD_PARTY_BEGIN
#include <stb_image.h>
ZARNO_THIRD_PARTY_END

namespace {

constexpr int kMaxSide = 16384;

struct TStbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// The eight bytes every PNG file starts with.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

bool IsPng(std::span<const std::uint8_t> data)
{
    return data.size() >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, data.begin());
}

// What is wrong with the file's chunks, before stb_image reads them: empty
// when they are sound. The size is taken from the header here, so that a
// picture of the wrong size is refused before anything is decoded, and an
// empty first image data chunk is refused because stb_image copies it from a
// null buffer. A palette picture needs a palette of a colour for every index
// its bit depth can write: stb_image reads an index past the palette from
// memory it never filled, and the indexes themselves are known only once
// decoded, so a shorter palette is refused.
std::string ChunkFault(std::span<const std::uint8_t> data, int& width, int& height)
{
    if (!IsPng(data))
        return "it is not a PNG file";
    std::size_t at = 8;
    bool first = true, imageData = false;
    unsigned depth = 0, colour = 0, paletteColours = 0;
    while (true) {
        if (data.size() - at < 8)
            return first ? "it has no header" : "it ends before its last chunk";
        const std::uint32_t length = BigEndian32(&data[at]);
        const std::string_view type(reinterpret_cast<const char*>(&data[at + 4]), 4);
        if (length > data.size() - at - 8 || data.size() - at - 8 - length < 4)
            return "it is cut short inside its " + std::string(type) + " chunk";
        const std::uint8_t* body = &data[at + 8];
        if (first) {
            if (type != "IHDR" || length != 13)
                return "its header is missing or damaged";
            const std::uint32_t w = BigEndian32(body), h = BigEndian32(body + 4);
            if (w == 0 || h == 0 || w > std::uint32_t(kMaxSide) || h > std::uint32_t(kMaxSide))
                return "its header gives a size of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
            // The bit depths PNG allows with the colour type (bit n: a depth of n),
            // the one compression and filter method, and no interlace but Adam7.
            depth = body[8];
            colour = body[9];
            const unsigned depths = colour == 0                                 ? 0x10116u
                                    : colour == 3                               ? 0x116u
                                    : colour == 2 || colour == 4 || colour == 6 ? 0x10100u
                                                                                : 0u;
            if (depth > 16 || !(depths >> depth & 1u) || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return "its header is damaged";
            width = int(w);
            height = int(h);
            first = false;
        } else if (type == "PLTE") {
            if (length == 0 || length % 3 != 0 || length > 3 * 256 || paletteColours != 0 || imageData)
                return "its palette is damaged";
            paletteColours = length / 3;
            if (colour == 3 && paletteColours < 1u << depth)
                return "its palette has " + std::to_string(paletteColours) +
                       (paletteColours == 1 ? " colour" : " colours") + " for " + std::to_string(depth) +
                       "-bit indexes, which may name " + std::to_string(1u << depth);
        } else if (type == "tRNS" && colour == 3) {
            if (length > paletteColours)
                return "its transparency is given for more colours than its palette has";
        } else if (type == "IDAT") {
            if (length == 0 && !imageData)
                return "its first image data chunk is empty";
            if (colour == 3 && paletteColours == 0)
                return "it has no palette";
            imageData = true;
        } else if (type == "IEND") {
            return imageData ? "" : "it has no image data";
        }
        at += 8 + std::size_t(length) + 4;
    }
}

[[noreturn]] void Fail(std::string_view what, const std::string& why)
{
    throw EInvalidGraphic("Picture " + std::string(what) + " is malformed: " + why);
}

void CheckSize(std::string_view what, int w, int h, int width, int height)
{
    if (w != width || h != height)
        Fail(what, "it is " + std::to_string(w) + " x " + std::to_string(h) + " pixels instead of " +
                       std::to_string(width) + " x " + std::to_string(height));
}

// The size the header gives, once the file's chunks are found sound; no pixel is read.
TBmpSize CheckedSize(std::span<const std::uint8_t> data, std::string_view what)
{
    if (data.size() > 0x7FFFFFFF)
        Fail(what, "the file is too large");
    TBmpSize size;
    if (const std::string fault = ChunkFault(data, size.Width, size.Height); !fault.empty())
        Fail(what, fault);
    return size;
}

} // namespace

TPixels DecodePng(std::span<const std::uint8_t> data, std::string_view what, int width, int height, TPixels* alpha)
{
    const TBmpSize size = CheckedSize(data, what);
    int w = size.Width, h = size.Height, channels = 0;
    if (width > 0 && height > 0)
        CheckSize(what, w, h, width, height);
    const int step = alpha ? 4 : 3;
    std::unique_ptr<stbi_uc, TStbFree> rgb(stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &channels, step));
    if (!rgb)
        Fail(what, "its image data is damaged or cut short");
    TPixels pixels(w, h);
    if (alpha)
        *alpha = TPixels(w, h);
    const stbi_uc* src = rgb.get();
    for (int y = 0; y < h; ++y) {
        TColor* row = pixels.Row(y);
        for (int x = 0; x < w; ++x, src += step) {
            row[x] = RGBColor(src[0], src[1], src[2]);
            if (alpha)
                alpha->Set(x, y, src[3]);
        }
    }
    return pixels;
}

void CheckPictureSize(const TPixels& pixels, std::string_view what, int width, int height)
{
    CheckSize(what, pixels.Width(), pixels.Height(), width, height);
}

TPixels DecodePicture(std::span<const std::uint8_t> data, std::string_view what)
{
    if (IsPng(data))
        return DecodePng(data, what);
    return DecodeBmp(data, what);
}

TBmpSize InspectPicture(std::span<const std::uint8_t> data, std::string_view what)
{
    if (IsPng(data))
        return CheckedSize(data, what);
    return InspectBmp(data, what);
}
