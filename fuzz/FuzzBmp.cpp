// Fuzz target of the picture reader: every input goes to DecodeBmp and to DecodeIco.
//
// A picture that decodes must be one the bytes can hold, and must come out the
// same when written again as a plain BMP and read back. A picture that does not
// decode must give EInvalidGraphic with a text that names the picture and the
// fault; any other error, a crash, a hang or a leak is a finding.
#include "platform/raster/Bmp.h"
#include "platform/System.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr const char* kName = "FUZZ";

[[noreturn]] void Finding(const char* reader, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", reader, what.c_str());
    std::abort();
}

void CheckError(const char* reader, const EInvalidGraphic& error)
{
    const std::string text = error.what();
    const std::string prefix = std::string("Bitmap ") + kName + " is malformed: ";
    if (text.rfind(prefix, 0) != 0 || text.size() <= prefix.size())
        Finding(reader, "an error text that does not say what is wrong: \"" + text + "\"");
}

void Put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The picture written as the plainest BMP file: file header, 40-byte header, bottom-up rows.
std::vector<std::uint8_t> EncodeBmp(const TPixels& p)
{
    const std::uint32_t rowBytes = (std::uint32_t(p.Width()) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * std::uint32_t(p.Height());
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, std::uint32_t(p.Width()));
    Put32(out, std::uint32_t(p.Height()));
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (int y = p.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < p.Width(); ++x) {
            const TColor c = p.At(x, y);
            out.push_back(std::uint8_t(BlueOf(c)));
            out.push_back(std::uint8_t(GreenOf(c)));
            out.push_back(std::uint8_t(RedOf(c)));
        }
        for (std::uint32_t pad = std::uint32_t(p.Width()) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

void CheckPicture(const char* reader, const TPixels& p, std::size_t inputSize)
{
    if (p.Width() <= 0 || p.Height() <= 0)
        Finding(reader, "an empty picture decoded without an error");
    // Every pixel comes from three bytes of the input.
    if (std::size_t(p.Width()) * std::size_t(p.Height()) * 3 > inputSize)
        Finding(reader, "a " + std::to_string(p.Width()) + " x " + std::to_string(p.Height()) +
                            " picture out of " + std::to_string(inputSize) + " bytes");
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (p.At(x, y) > 0xFFFFFF)
                Finding(reader, "a pixel with bits above 24");
    const std::vector<std::uint8_t> again = EncodeBmp(p);
    const TPixels back = DecodeBmp(again, kName);
    if (!back.SameContent(p))
        Finding(reader, "the picture reads differently when written back as a plain BMP");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const TPixels p = DecodeBmp(bytes, kName);
        CheckPicture("DecodeBmp", p, size);
    } catch (const EInvalidGraphic& error) {
        CheckError("DecodeBmp", error);
    } catch (const std::exception& error) {
        Finding("DecodeBmp", std::string("an error other than EInvalidGraphic: ") + error.what());
    }

    try {
        TPixels mask;
        const TPixels p = DecodeIco(bytes, kName, &mask);
        CheckPicture("DecodeIco", p, size);
        if (mask.Width() != p.Width() || mask.Height() != p.Height())
            Finding("DecodeIco", "the mask is not the size of the image");
        for (int y = 0; y < mask.Height(); ++y)
            for (int x = 0; x < mask.Width(); ++x)
                if (mask.At(x, y) > 1)
                    Finding("DecodeIco", "a mask value other than 0 or 1");
        // Without a mask wanted, the same image.
        if (!DecodeIco(bytes, kName).SameContent(p))
            Finding("DecodeIco", "the image differs when no mask is asked for");
    } catch (const EInvalidGraphic& error) {
        CheckError("DecodeIco", error);
    } catch (const std::exception& error) {
        Finding("DecodeIco", std::string("an error other than EInvalidGraphic: ") + error.what());
    }
    return 0;
}
