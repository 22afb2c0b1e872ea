// A 32-bit pixel raster with 64-byte aligned rows, shared by pictures, canvases and the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
