// The pixel kernels: building a picture's opaque runs, the keyed row copy, the block copy and the text blend.
#include "platform/raster/PixelKernels.h"

#include <algorithm>

namespace {

// The most pixels a block copy keeps aside between its rows to copy them in one go.
constexpr std::size_t kMaxGapPixels = 2048;

} // namespace

TOpaqueRuns::TOpaqueRuns(const TPixels& pixels, TColor transparent)
{
    const int w = pixels.Width();
    const int h = pixels.Height();
    rowStart_.reserve(std::size_t(h) + 1);
    for (int y = 0; y < h; ++y) {
        rowStart_.push_back(runs_.size());
        const TColor* row = pixels.Row(y);
        int x = 0;
        while (x < w) {
            while (x < w && row[x] == transparent)
                ++x;
            const int start = x;
            while (x < w && row[x] != transparent)
                ++x;
            if (x > start) {
                runs_.push_back({start, x - start, std::uint32_t(packed_.size())});
                packed_.insert(packed_.end(), row + start, row + x);
            }
        }
    }
    rowStart_.push_back(runs_.size());
}

void CopyRowKeyed(const TColor* src, int x0, int x1, TColor* dst, TColor transparent)
{
    for (int x = x0; x < x1; ++x)
        if (src[x] != transparent)
            dst[x - x0] = src[x];
}

void CopyBlock(TColor* dst, std::size_t dstStride, const TColor* src, std::size_t srcStride, std::size_t count,
               std::size_t rows)
{
    if (rows == 0 || count == 0)
        return;
    const std::size_t gap = dstStride - count;
    if (srcStride == dstStride && gap * (rows - 1) <= kMaxGapPixels) {
        // One long copy runs as fast as a bare copy of the frame, while a copy
        // per row to a destination off the 64-byte grid is markedly slower
        // (the background at (1, 1) leaves out one column).
        TColor kept[kMaxGapPixels];
        for (std::size_t r = 0; r + 1 < rows; ++r)
            std::memcpy(kept + r * gap, dst + r * dstStride + count, gap * sizeof(TColor));
        std::memcpy(dst, src, ((rows - 1) * dstStride + count) * sizeof(TColor));
        for (std::size_t r = 0; r + 1 < rows; ++r)
            std::memcpy(dst + r * dstStride + count, kept + r * gap, gap * sizeof(TColor));
        return;
    }
    for (std::size_t r = 0; r < rows; ++r)
        std::memcpy(dst + r * dstStride, src + r * srcStride, count * sizeof(TColor));
}

void DuplicateRow(const TColor* src, int count, int factor, TColor* dst)
{
    for (int x = 0; x < count; ++x, dst += factor)
        std::fill_n(dst, factor, src[x]);
}

TPixels Rescaled(const TPixels& pixels, int from, int to)
{
    if (from == to || pixels.Empty())
        return pixels;
    const int w = pixels.Width() / from * to;
    const int h = pixels.Height() / from * to;
    TPixels out(w, h);
    if (to % from == 0) {
        const int factor = to / from;
        for (int y = 0; y < h; ++y) {
            if (y % factor != 0)
                std::memcpy(out.Row(y), out.Row(y - 1), std::size_t(w) * sizeof(TColor));
            else
                DuplicateRow(pixels.Row(y / factor), pixels.Width(), factor, out.Row(y));
        }
        return out;
    }
    for (int y = 0; y < h; ++y) {
        const TColor* src = pixels.Row(int(std::int64_t(y) * from / to));
        TColor* dst = out.Row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = src[std::int64_t(x) * from / to];
    }
    return out;
}

TTextBlend::TTextBlend(TColor font)
{
    // Red and blue are blended side by side in the two 16-bit halves of one
    // word, green on its own; (t + 1 + (t >> 8)) >> 8 is t / 255 for every t
    // below 65536, so each half divides by 255 without spilling into the other.
    const std::uint32_t rb = font & 0x00FF00FFu;
    const std::uint32_t g = (font >> 8) & 0xFFu;
    for (std::uint32_t a = 0; a < 256; ++a) {
        fontRB_[a] = rb * a + 0x007F007Fu;
        fontG_[a] = g * a + 0x7Fu;
    }
}
