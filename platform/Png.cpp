// PNG decoding over Debian's stb_image, PNG only.
#include "platform/Png.h"

#include "platform/Bmp.h"
#include "platform/System.h"

#include <algorithm>
#include <string>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STB_IMAGE_STATIC
// The pictures are decoded on the game's one thread: stb_image needs no
// thread-local state, which WebAssembly without threads cannot have.
#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// At this limit a picture of four-byte pixels takes 16384 * 16384 * 4 = 1073741824 bytes, which
// still fits an int.
constexpr int kMaxSide = 16384;

struct TStbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Never returns, so callers use what they checked straight after the call.
[[noreturn]] void Fail(std::string_view what, const std::string& why)
{
    throw EInvalidGraphic("Picture " + std::string(what) + " is malformed: " + why);
}

// The size in the header, checked before any pixel is read.
TBmpSize PngSize(std::span<const std::uint8_t> data, std::string_view what)
{
    // stb_image takes the length as an int, and this is the largest it holds; the casts to int
    // here and in DecodePng rely on this check.
    if (data.size() > 0x7FFFFFFF)
        Fail(what, "the file is too large");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data.data(), int(data.size()), &w, &h, &channels))
        Fail(what, stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        Fail(what, "a size of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    return {w, h};
}

bool IsPng(std::span<const std::uint8_t> data)
{
    // The length is compared first, so a shorter file is never read past its end.
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, data.begin());
}

} // namespace

// With `alpha` given, that raster receives the picture's size and each pixel's opacity as a plain
// number, 0 to 255, not as a colour. It is assigned only after decoding succeeds, so a malformed
// picture leaves it untouched.
TPixels DecodePng(std::span<const std::uint8_t> data, std::string_view what, TPixels* alpha)
{
    const TBmpSize size = PngSize(data, what);
    int w = size.Width, h = size.Height, channels = 0;
    const int step = alpha ? 4 : 3;
    // stb_image converts to `step` channels whatever the file holds; `channels` receives the
    // file's own count, so the loop must advance by `step`.
    std::unique_ptr<stbi_uc, TStbFree> rgb(stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &channels, step));
    if (!rgb)
        Fail(what, stbi_failure_reason());
    TPixels pixels(w, h);
    if (alpha)
        *alpha = TPixels(w, h);
    // The decoded bytes are packed without row padding, so one pointer runs through all rows,
    // while the target's rows are found by stride.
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

// Data without the PNG signature is taken as BMP, whose decoder then judges it.
TPixels DecodePicture(std::span<const std::uint8_t> data, std::string_view what)
{
    if (IsPng(data))
        return DecodePng(data, what);
    return DecodeBmp(data, what);
}

// Makes the same choice of format as DecodePicture; the two must stay in step.
TBmpSize InspectPicture(std::span<const std::uint8_t> data, std::string_view what)
{
    if (IsPng(data))
        return PngSize(data, what);
    return InspectBmp(data, what);
}
