// The aligned raster behind every picture and canvas.
#include "platform/Pixels.h"

#include <algorithm>
#include <cstring>
#include <new>

// Storage from the aligned operator new[] must go back through the aligned delete[] with the same
// 64; a plain delete[] would be undefined behaviour.
void TPixels::AlignedFree::operator()(TColor* p) const
{
    ::operator delete[](p, std::align_val_t(64));
}

// The stride rounds the width up to 16 pixels of 4 bytes: a width of 17 gives (17 + 15) & ~15 =
// 32.
TPixels::TPixels(int width, int height, TColor fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_((std::max(width, 0) + 15) & ~15)
{
    if (width_ > 0 && height_ > 0) {
        const std::size_t count = std::size_t(stride_) * std::size_t(height_);
        data_.reset(static_cast<TColor*>(::operator new[](count * sizeof(TColor), std::align_val_t(64))));
        Fill(fill);
    } else {
        // One zero side clears all three, so empty rasters compare equal in SameContent.
        width_ = height_ = stride_ = 0;
    }
}

TPixels::TPixels(const TPixels& other) : TPixels()
{
    *this = other;
}

TPixels& TPixels::operator=(const TPixels& other)
{
    if (this == &other)
        return *this;
    // The copy is built aside and then moved in, so a failed allocation leaves this raster as it
    // was.
    TPixels copy(other.width_, other.height_, clWhite);
    if (!other.Empty())
        std::memcpy(copy.data_.get(), other.data_.get(), std::size_t(other.stride_) * other.height_ * sizeof(TColor));
    *this = std::move(copy);
    return *this;
}

void TPixels::Fill(TColor c)
{
    if (Empty())
        return;
    std::fill_n(data_.get(), std::size_t(stride_) * height_, c);
}

// Compares row by row over the width alone, because Fill and the copy also write the padding
// beyond it.
bool TPixels::SameContent(const TPixels& other) const
{
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(Row(y), other.Row(y), std::size_t(width_) * sizeof(TColor)) != 0)
            return false;
    return true;
}
