// The pixel kernels behind the canvas and the window: the transparency rule,
// the opaque runs of a picture, the long block copy and the text blend.
//
// They work on rows of TColor only and know nothing of bitmaps, canvases or
// controls, so every drawing path (a sprite on the canvas, the restart
// picture on the client area, a glyph) shares one copy of each loop.
#pragma once

#include "platform/raster/Pixels.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// The colour that a picture drawn transparent leaves out: its lower-left
// pixel; white for an empty picture.
inline TColor TransparentColorOf(const TPixels& pixels)
{
    return pixels.Empty() ? clWhite : pixels.At(0, pixels.Height() - 1);
}

// The runs of pixels of a picture that differ from its transparent colour,
// row by row, with a packed copy of those pixels alone, one after another:
// the processor streams them in better than the picture's rows when a
// frame's background copy has pushed the pictures out of its cache.
class TOpaqueRuns {
public:
    TOpaqueRuns(const TPixels& pixels, TColor transparent);

    struct TRun {
        std::int32_t X;
        std::int32_t Length;
        std::uint32_t Packed; // where the run's pixels start in the packed copy
    };
    // The opaque runs of row y, left to right.
    std::span<const TRun> Runs(int y) const
    {
        return {runs_.data() + rowStart_[std::size_t(y)], runs_.data() + rowStart_[std::size_t(y) + 1]};
    }
    // Copies the opaque pixels of row y between columns x0 and x1 to `dst`, which
    // receives column x0: a picture that starts left of its target's row needs
    // no pointer before that row.
    void CopyRow(int y, int x0, int x1, TColor* dst) const
    {
        for (const auto& run : Runs(y)) {
            const int a = run.X > x0 ? run.X : x0;
            const int b = run.X + run.Length < x1 ? run.X + run.Length : x1;
            if (a < b)
                std::memcpy(dst + (a - x0), packed_.data() + run.Packed + (a - run.X), std::size_t(b - a) * sizeof(TColor));
        }
    }

private:
    std::vector<TRun> runs_;
    std::vector<TColor> packed_;
    std::vector<std::size_t> rowStart_;
};

// Copies columns x0..x1 of `src` to `dst`, which receives column x0, leaving
// out the pixels of colour `transparent` (a picture without precomputed runs).
void CopyRowKeyed(const TColor* src, int x0, int x1, TColor* dst, TColor transparent);

// Copies `rows` rows of `count` pixels from `src` (row distance `srcStride`)
// to `dst` (row distance `dstStride`). Rows of equal stride with a narrow gap
// between them form one run in memory and go in one long copy, the gaps kept
// aside and put back; `src` and `dst` must not overlap.
void CopyBlock(TColor* dst, std::size_t dstStride, const TColor* src, std::size_t srcStride, std::size_t count,
               std::size_t rows);

// Writes each of the `count` pixels of `src` `factor` times over to `dst`:
// one row of a picture whose pixels are duplicated.
void DuplicateRow(const TColor* src, int count, int factor, TColor* dst);

// The picture painted at `from` screen pixels per canvas pixel, shown at
// `to`: each pixel duplicated into a block when `to` is a multiple of
// `from`, the nearest pixel taken otherwise.
TPixels Rescaled(const TPixels& pixels, int from, int to);

// Blends a text colour over a background at a coverage of 0..255, exactly
// as (font * a + bg * (255 - a)) / 255 rounded to nearest per channel.
class TTextBlend {
public:
    explicit TTextBlend(TColor font);
    TColor operator()(TColor bg, std::uint32_t a) const
    {
        std::uint32_t rb = fontRB_[a] + (bg & 0x00FF00FFu) * (255 - a);
        rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        std::uint32_t gg = fontG_[a] + ((bg >> 8) & 0xFFu) * (255 - a);
        gg = ((gg + 1 + (gg >> 8)) >> 8) & 0xFFu;
        return rb | (gg << 8);
    }

private:
    // The font colour's share at each coverage, with the rounding term.
    std::array<std::uint32_t, 256> fontRB_;
    std::array<std::uint32_t, 256> fontG_;
};
