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

constexpr int kMaxSide = 16384;

struct TStbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

} // namespace

TPixels DecodePng(std::span<const std::uint8_t> data, std::string_view what, TPixels* alpha)
{
    const auto fail = [what](const std::string& why) -> TPixels {
        throw EInvalidGraphic("Picture " + std::string(what) + " is malformed: " + why);
    };
    if (data.size() > 0x7FFFFFFF)
        return fail("the file is too large");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data.data(), int(data.size()), &w, &h, &channels))
        return fail(stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return fail("a size of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    const int step = alpha ? 4 : 3;
    std::unique_ptr<stbi_uc, TStbFree> rgb(stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &channels, step));
    if (!rgb)
        return fail(stbi_failure_reason());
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

TPixels DecodePicture(std::span<const std::uint8_t> data, std::string_view what)
{
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, data.begin()))
        return DecodePng(data, what);
    return DecodeBmp(data, what);
}
