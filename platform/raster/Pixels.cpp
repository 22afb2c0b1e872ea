// The aligned raster behind every picture and canvas.
#include "platform/raster/Pixels.h"

#include <algorithm>
#include <cstring>
#include <new>

// Allocates, copies, compares and fills the 64-byte aligned rasters, and does the rectangle
// arithmetic for dirty areas. Copying and filling work on the whole buffer, padding included,
// while comparison looks at visible columns only. The block comes from the aligned operator new[],
// so it must be freed here with the same alignment of 64.
void TPixels::AlignedFree::operator()(TColor* p) const
{
    ::operator delete[](p, std::align_val_t(64));
}

// The stride rounds the width up to a multiple of 16 pixels: 17 gives (17 + 15) & ~15 = 32.
TPixels::TPixels(int width, int height, TColor fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_((std::max(width, 0) + 15) & ~15)
{
    if (width_ > 0 && height_ > 0) {
        const std::size_t count = std::size_t(stride_) * std::size_t(height_);
        data_.reset(static_cast<TColor*>(::operator new[](count * sizeof(TColor), std::align_val_t(64))));
        Fill(fill);
    } else {
        // One zero side zeroes both, so a 5 x 0 raster reports 0 x 0 and owns no memory.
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
    // Built aside and then moved in, so a failed allocation leaves this raster as it was.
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

bool TPixels::SameContent(const TPixels& other) const
{
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    // Row by row, because the padding past the width may differ between equal pictures.
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(Row(y), other.Row(y), std::size_t(width_) * sizeof(TColor)) != 0)
            return false;
    return true;
}

TRect TRect::Clipped(const TRect& other) const
{
    TRect r{std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
            std::min(Bottom, other.Bottom)};
    // Rectangles that do not meet would give crossed edges; all of them become the same zero
    // rectangle.
    return r.Empty() ? TRect{} : r;
}

void TRegion::Add(const TRect& rect)
{
    if (rect.Empty())
        return;
    TRect joined = rect;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            const TRect& r = rects_[i];
            if (r.Intersects(joined)) {
                joined = {std::min(joined.Left, r.Left), std::min(joined.Top, r.Top), std::max(joined.Right, r.Right),
                          std::max(joined.Bottom, r.Bottom)};
                rects_.erase(rects_.begin() + std::ptrdiff_t(i));
                grew = true;
                // The erase ends the life of r, and the grown rectangle may now meet ones already
                // passed, so the scan starts over.
                break;
            }
        }
    }
    rects_.push_back(joined);
}

void TRegion::Add(const TRegion& region)
{
    for (const TRect& r : region.rects_)
        Add(r);
}

bool TRegion::Contains(int x, int y) const
{
    return std::any_of(rects_.begin(), rects_.end(), [&](const TRect& r) { return r.Contains(x, y); });
}
