// A 32-bit pixel raster with 64-byte aligned rows, shared by pictures, canvases and the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Pixels are 0x00RRGGBB: blue in the lowest byte in memory, as SDL's ARGB8888
// and a 32-bit Windows DIB both lay them out, so a backend presents them as they are.
using TColor = std::uint32_t;

constexpr TColor RGBColor(unsigned r, unsigned g, unsigned b)
{
    return (TColor(r & 0xFF) << 16) | (TColor(g & 0xFF) << 8) | TColor(b & 0xFF);
}
constexpr unsigned RedOf(TColor c) { return (c >> 16) & 0xFF; }
constexpr unsigned GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(TColor c) { return c & 0xFF; }

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clBtnFace = RGBColor(240, 240, 240);

class TPixels {
public:
    TPixels() = default;
    TPixels(int width, int height, TColor fill = clWhite);
    TPixels(const TPixels& other);
    TPixels& operator=(const TPixels& other);
    TPixels(TPixels&&) noexcept = default;
    TPixels& operator=(TPixels&&) noexcept = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Distance between rows, in pixels; a multiple of 16 so every row starts on 64 bytes.
    int Stride() const { return stride_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    TColor* Row(int y) { return data_.get() + std::ptrdiff_t(y) * stride_; }
    const TColor* Row(int y) const { return data_.get() + std::ptrdiff_t(y) * stride_; }
    TColor At(int x, int y) const { return Row(y)[x]; }
    void Set(int x, int y, TColor c) { Row(y)[x] = c; }
    void Fill(TColor c);

    bool SameContent(const TPixels& other) const;

private:
    struct AlignedFree {
        void operator()(TColor* p) const;
    };
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::unique_ptr<TColor[], AlignedFree> data_;
};

// A rectangle of pixels: columns Left to Right - 1, rows Top to Bottom - 1;
// empty when either span is.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool Empty() const { return Left >= Right || Top >= Bottom; }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && y >= Top && x < Right && y < Bottom; }
    bool Intersects(const TRect& other) const
    {
        return Left < other.Right && other.Left < Right && Top < other.Bottom && other.Top < Bottom;
    }
    // The part of this rectangle inside `other`; empty when they do not meet.
    TRect Clipped(const TRect& other) const;
    // This rectangle moved by (dx, dy), then every coordinate times `scale`.
    TRect Scaled(int scale, int dx = 0, int dy = 0) const
    {
        return {(Left + dx) * scale, (Top + dy) * scale, (Right + dx) * scale, (Bottom + dy) * scale};
    }
    bool operator==(const TRect&) const = default;
};

// A set of pixels as a few rectangles that do not overlap: a rectangle added
// over others is joined with them into the rectangle around them all, so the set may hold more than was added, never less, and stays short.
class TRegion {
public:
    void Add(const TRect& rect);
    void Add(const TRegion& region);
    void Clear() { rects_.clear(); }
    bool Empty() const { return rects_.empty(); }
    const std::vector<TRect>& Rects() const { return rects_; }
    bool Contains(int x, int y) const;

private:
    std::vector<TRect> rects_;
};
