// BMP and ICO decoding with bounds checks on every read.
#include "platform/raster/Bmp.h"

#include "platform/System.h"

#include <string>

namespace {

// Bounding both sides keeps the size products below small: a padded row takes at most 49152 bytes
// and a whole picture 805306368, which fits even 32 bits.
constexpr int kMaxSide = 16384;

[[noreturn]] void Fail(std::string_view what, const std::string& why)
{
    throw EInvalidGraphic("Bitmap " + std::string(what) + " is malformed: " + why);
}

// Reads little-endian and makes no check of its own: the caller must already know that at + 3 lies
// inside the span.
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at)
{
    // Each byte is widened before its shift; as a plain int, a byte of 128 or more shifted by 24
    // would run into the sign bit.
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at)
{
    return std::uint16_t(d[at] | d[at + 1] << 8);
}

struct TDibInfo {
    int Width = 0;
    int Height = 0; // rows of pixels (positive)
    bool TopDown = false;
    std::size_t HeaderSize = 0;
};

// Reads and checks a BITMAPINFOHEADER (or a V4/V5 header) at the start of `dib`.
// `heightFactor` is 2 for icons, whose header counts the mask's rows too.
TDibInfo ReadInfoHeader(std::span<const std::uint8_t> dib, std::string_view what, int heightFactor)
{
    // Forty bytes cover every field read here and also the colour count at byte 32, which the
    // callers read afterwards without another test.
    if (dib.size() < 40)
        Fail(what, "the header is truncated");
    TDibInfo info;
    info.HeaderSize = U32(dib, 0);
    if (info.HeaderSize != 40 && info.HeaderSize != 108 && info.HeaderSize != 124)
        Fail(what, "unsupported header size " + std::to_string(info.HeaderSize));
    if (dib.size() < info.HeaderSize)
        Fail(what, "the header is truncated");
    const auto width = std::int32_t(U32(dib, 4));
    // Wider than the field, so that the height of a top-down picture can be negated even at its minimum.
    std::int64_t height = std::int32_t(U32(dib, 8));
    const auto planes = U16(dib, 12);
    const auto bits = U16(dib, 14);
    const auto compression = U32(dib, 16);
    if (planes != 1)
        Fail(what, "planes is " + std::to_string(planes) + ", not 1");
    if (bits != 24)
        Fail(what, std::to_string(bits) + " bits per pixel, not 24");
    if (compression != 0)
        Fail(what, "compressed (method " + std::to_string(compression) + "), not uncompressed");
    if (height < 0) {
        if (heightFactor != 1)
            Fail(what, "a top-down icon image");
        info.TopDown = true;
        height = -height;
    }
    // An icon's height may reach 32768 here, since the halving below brings it back to at most
    // 16384 rows.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide * heightFactor)
        Fail(what, "size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
    if (height % heightFactor != 0)
        Fail(what, "odd icon height " + std::to_string(height));
    info.Width = width;
    // An icon header of height 64 gives 32 rows of picture, the other 32 being the mask's.
    info.Height = int(height / heightFactor);
    return info;
}

void CheckRows(std::span<const std::uint8_t> pixels, const TDibInfo& info, std::string_view what)
{
    // Rows are padded to a multiple of four bytes: at width 5, 15 bytes become 18 & ~3 = 16, while
    // at width 4 the 12 stay 12.
    const std::size_t rowBytes = (std::size_t(info.Width) * 3 + 3) & ~std::size_t(3);
    if (pixels.size() < rowBytes * std::size_t(info.Height))
        Fail(what, "the pixel data is truncated (" + std::to_string(pixels.size()) + " of " +
                       std::to_string(rowBytes * std::size_t(info.Height)) + " bytes)");
}

void ReadRows(std::span<const std::uint8_t> pixels, const TDibInfo& info, std::string_view what, TPixels& out)
{
    // DecodeIco has made no row check before this one. It also precedes the allocation, so a short
    // file that claims a huge size fails before any raster is made for it.
    CheckRows(pixels, info, what);
    const std::size_t rowBytes = (std::size_t(info.Width) * 3 + 3) & ~std::size_t(3);
    out = TPixels(info.Width, info.Height);
    for (int row = 0; row < info.Height; ++row) {
        const std::uint8_t* src = pixels.data() + rowBytes * std::size_t(row);
        // Unless TopDown is set, the first stored row is the lowest: of 3 rows, 0, 1, 2 go to 2,
        // 1, 0.
        TColor* dst = out.Row(info.TopDown ? row : info.Height - 1 - row);
        for (int x = 0; x < info.Width; ++x, src += 3)
            dst[x] = RGBColor(src[2], src[1], src[0]);
    }
}

// Checks a BMP file or bare DIB as far as its pixels, which it finds.
TDibInfo Locate(std::span<const std::uint8_t> data, std::string_view what, std::span<const std::uint8_t>& rows)
{
    std::span<const std::uint8_t> dib = data;
    std::size_t pixelOffset = 0;
    // A bare DIB that can be accepted is never taken for a file here: it opens with its header
    // size, and 40, 108 and 124 all differ from 'B', which is 66.
    const bool fileHeader = data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
    if (fileHeader) {
        if (data.size() < 14)
            Fail(what, "the file header is truncated");
        pixelOffset = U32(data, 10);
        dib = data.subspan(14);
    }
    const TDibInfo info = ReadInfoHeader(dib, what, 1);
    const std::uint32_t paletteSize = U32(dib, 32);
    if (paletteSize != 0 && paletteSize > 256)
        Fail(what, "a colour table of " + std::to_string(paletteSize) + " entries");
    std::size_t start = info.HeaderSize + std::size_t(paletteSize) * 4;
    if (fileHeader) {
        // The lower bound keeps the pixels clear of the headers and the subtraction below from
        // wrapping: offset 54, the least for a 40-byte header, gives start 40.
        if (pixelOffset < 14 + info.HeaderSize || pixelOffset > data.size())
            Fail(what, "the pixel data offset " + std::to_string(pixelOffset) + " is out of range");
        start = pixelOffset - 14;
    }
    // Only a bare DIB can fail here, for instance one of 40 bytes that claims one colour and so
    // starts at 44.
    if (start > dib.size())
        Fail(what, "the pixel data is missing");
    rows = dib.subspan(start);
    CheckRows(rows, info, what);
    return info;
}

} // namespace

// Rests on Locate just as DecodeBmp does; a check added to ReadRows alone would let DecodeBmp
// refuse what passed here.
TBmpSize InspectBmp(std::span<const std::uint8_t> data, std::string_view what)
{
    std::span<const std::uint8_t> rows;
    const TDibInfo info = Locate(data, what, rows);
    return {info.Width, info.Height};
}

TPixels DecodeBmp(std::span<const std::uint8_t> data, std::string_view what)
{
    std::span<const std::uint8_t> rows;
    const TDibInfo info = Locate(data, what, rows);
    TPixels out;
    ReadRows(rows, info, what, out);
    return out;
}

TPixels DecodeIco(std::span<const std::uint8_t> data, std::string_view what, TPixels* mask)
{
    if (data.size() < 6 + 16)
        Fail(what, "the icon directory is truncated");
    if (U16(data, 0) != 0 || U16(data, 2) != 1)
        Fail(what, "not an icon file");
    if (U16(data, 4) < 1)
        Fail(what, "the icon holds no image");
    const std::uint32_t size = U32(data, 6 + 8);
    const std::uint32_t offset = U32(data, 6 + 12);
    // Subtracting after the first test avoids the wrap that a 32-bit offset + size could have.
    if (offset > data.size() || size > data.size() - offset)
        Fail(what, "the icon image lies outside the file");
    const auto dib = data.subspan(offset, size);
    const TDibInfo info = ReadInfoHeader(dib, what, 2);
    // A colour table would lie between the header and the pixels, which are taken below to start
    // right at HeaderSize.
    if (U32(dib, 32) != 0)
        Fail(what, "a colour table in a 24-bit icon");
    TPixels out;
    const auto pixels = dib.subspan(info.HeaderSize);
    ReadRows(pixels, info, what, out);
    const std::size_t rowBytes = (std::size_t(info.Width) * 3 + 3) & ~std::size_t(3);
    // The mask has one bit a pixel, padded to 32 bits: width 32 takes 4 bytes, width 33 takes 8.
    const std::size_t maskRow = ((std::size_t(info.Width) + 31) / 32) * 4;
    const std::size_t maskStart = rowBytes * std::size_t(info.Height);
    // ReadRows has thrown already if the pixels end before maskStart, so the difference cannot
    // wrap. A short mask is an error even when the caller asks for none.
    if (pixels.size() - maskStart < maskRow * std::size_t(info.Height))
        Fail(what, "the icon mask is truncated");
    if (mask) {
        *mask = TPixels(info.Width, info.Height, 0);
        for (int row = 0; row < info.Height; ++row) {
            const std::uint8_t* bitsRow = pixels.data() + maskStart + maskRow * std::size_t(row);
            // The highest bit is the leftmost pixel: x = 10 reads byte 1 shifted right by 5.
            for (int x = 0; x < info.Width; ++x)
                mask->Set(x, info.Height - 1 - row, (bitsRow[x / 8] >> (7 - x % 8)) & 1u);
        }
    }
    return out;
}
