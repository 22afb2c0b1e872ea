// Fuzz target of the reader of the pictures painted for dense screens: every input goes to DecodePng.
//
// The first four bytes give the size the picture must have (two 16-bit
// numbers, big-endian, each taken as 1 + n % 1024; the first's top bit asks
// for the alpha too), the rest is the file. A picture that decodes must be of
// that size and opaque, its alpha too where asked for; one that does not must give
// EInvalidGraphic with a text that names it and the fault. Any other error, a
// crash, a hang, a leak or a sanitizer report is a finding; so is a picture
// larger than the size asked for being decoded at all (the header is read first).
#include "platform/raster/Png.h"
#include "platform/System.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "DecodePng: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int width = 1 + (data[0] << 8 | data[1]) % 1024;
    const int height = 1 + (data[2] << 8 | data[3]) % 1024;
    const bool withAlpha = (data[0] & 0x80) != 0;
    const std::span<const std::uint8_t> file(data + 4, size - 4);
    try {
        TPixels alpha;
        const TPixels p = DecodePng(file, "FUZZ", width, height, withAlpha ? &alpha : nullptr);
        if (p.Width() != width || p.Height() != height)
            Finding("a " + std::to_string(p.Width()) + " x " + std::to_string(p.Height()) + " picture decoded for " +
                    std::to_string(width) + " x " + std::to_string(height));
        if (withAlpha && (alpha.Width() != width || alpha.Height() != height))
            Finding("an alpha of another size than its picture");
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x)
                if (p.At(x, y) > 0xFFFFFF)
                    Finding("a pixel with bits above 24");
    } catch (const EInvalidGraphic& error) {
        const std::string text = error.what();
        const std::string prefix = "Picture FUZZ is malformed: ";
        if (text.rfind(prefix, 0) != 0 || text.size() <= prefix.size())
            Finding("an error text that does not say what is wrong: \"" + text + "\"");
    } catch (const std::exception& error) {
        Finding(std::string("an error other than EInvalidGraphic: ") + error.what());
    }
    return 0;
}
