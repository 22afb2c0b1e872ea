// The kept drawings of a canvas and the painting of what changed among them
// (the lists and their invariants are described in KeptDrawings.h).
#include "platform/raster/KeptDrawings.h"

#include "platform/raster/PixelKernels.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// What of `box` lies outside `cover`, as at most four rectangles: the rows
// above and below it, and the columns left and right of it between them.
std::vector<TRect> Outside(const TRect& box, const TRect& cover)
{
    const TRect c = cover.Clipped(box);
    if (c.Empty())
        return {box};
    std::vector<TRect> bands;
    for (const TRect& r : {TRect{box.Left, box.Top, box.Right, c.Top}, TRect{box.Left, c.Bottom, box.Right, box.Bottom},
                           TRect{box.Left, c.Top, c.Left, c.Bottom}, TRect{c.Right, c.Top, box.Right, c.Bottom}})
        if (!r.Empty())
            bands.push_back(r);
    return bands;
}

} // namespace

bool TKeptDrawing::Same(const TKeptDrawing& other) const
{
    return Picture == other.Picture && Transparent == other.Transparent && X == other.X && Y == other.Y &&
           Extent == other.Extent && (Picture || (Text == other.Text && Brush == other.Brush && Font == other.Font));
}

void TKeptDrawings::Keep(TKeptDrawing drawing, int x0, int y0, int x1, int y1, const TPaintTarget& target)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, target.Width());
    y1 = std::min(y1, target.Height());
    if (x0 >= x1 || y0 >= y1)
        return;
    drawing.Extent = {x0, y0, x1, y1};
    if (drawing.Picture && !drawing.Transparent) {
        // Each drawing that an opaque picture covers by itself is not needed
        // to draw the canvas again.
        const TRect cover = drawing.Extent;
        const auto under = [&cover](const TKeptDrawing& d) { return cover.Clipped(d.Extent) == d.Extent; };
        TRect around;
        std::size_t left = 0;
        for (const TKeptDrawing& d : kept_)
            if (!under(d)) {
                around = left++ == 0 ? d.Extent
                                     : TRect{std::min(around.Left, d.Extent.Left), std::min(around.Top, d.Extent.Top),
                                             std::max(around.Right, d.Extent.Right),
                                             std::max(around.Bottom, d.Extent.Bottom)};
            }
        // Those that reach past it (sprites that went over the canvas's edge,
        // where the picture never comes) show only outside it: what the
        // raster shows there is kept as a picture or a few instead, so that
        // such leftovers do not pile up for the rest of the canvas's life.
        const std::vector<TRect> parts = left > 0 ? Outside(around, cover) : std::vector<TRect>{};
        if (left > parts.size()) {
            Update(target);
            std::vector<TKeptDrawing> shown;
            for (const TRect& part : parts) {
                TPixels pixels(part.Width() * target.Scale, part.Height() * target.Scale);
                CopyBlock(pixels.Row(0), std::size_t(pixels.Stride()),
                          target.Raster.Row(part.Top * target.Scale) + part.Left * target.Scale, std::size_t(target.Raster.Stride()),
                          std::size_t(pixels.Width()), std::size_t(pixels.Height()));
                shown.push_back({std::make_shared<const TPictureData>(std::move(pixels), std::string(), target.Scale), false,
                                 part.Left, part.Top, {}, {}, {}, part});
            }
            // The raster shows those pictures with the covered drawings over
            // them, but for what the others left under the new picture: that
            // is painted again at the next update.
            painted_ = shown;
            for (std::size_t k = 0; k < kept_.size(); ++k) {
                const TKeptDrawing& d = kept_[k];
                if (under(d)) {
                    painted_.push_back(d);
                    continue;
                }
                // Unless a picture drawn after it covers that part again.
                const TRect inside = d.Extent.Clipped(cover);
                const bool again = std::any_of(kept_.begin() + std::ptrdiff_t(k) + 1, kept_.end(), [&](const TKeptDrawing& e) {
                    return e.Picture && !e.Transparent && under(e) && inside.Clipped(e.Extent) == inside;
                });
                if (!inside.Empty() && !again)
                    stale_.Add(inside);
            }
            kept_ = std::move(shown);
        } else {
            std::erase_if(kept_, under);
        }
    }
    // A canvas that is never covered keeps its picture as it is now instead of an ever longer list.
    if (kept_.size() >= kMostKept) {
        Update(target);
        auto now = std::make_shared<const TPictureData>(target.Raster, std::string(), target.Scale);
        kept_.clear();
        kept_.push_back({std::move(now), false, 0, 0, {}, {}, {}, {0, 0, target.Width(), target.Height()}});
        // That picture is the raster as it is.
        painted_ = kept_;
    }
    kept_.push_back(std::move(drawing));
    behind_ = true;
}

void TKeptDrawings::Update(const TPaintTarget& target) const
{
    if (!behind_)
        return;
    behind_ = false;
    // The drawings both lists hold in the same order (the longest such
    // sequence) leave every pixel that no other drawing touches as it was:
    // there the same drawings are drawn over the same pixels in the same
    // order. What the others touch is painted again. The lists are a few
    // dozen drawings long at most, so the table is small.
    const std::size_t n = painted_.size(), m = kept_.size();
    std::size_t first = 0;
    while (first < n && first < m && painted_[first].Same(kept_[first]))
        ++first;
    if (first == n && stale_.Empty()) {
        // Only drawn over what the raster shows: the new drawings are painted on it as they are.
        TRegion added;
        for (std::size_t k = n; k < m; ++k) {
            target.Painter.Paint(kept_[k], target.Bounds());
            added.Add(kept_[k].Extent);
        }
        damage_.Add(added);
        painted_ = kept_;
        return;
    }
    std::size_t tail = 0;
    while (tail < n - first && tail < m - first && painted_[n - 1 - tail].Same(kept_[m - 1 - tail]))
        ++tail;
    const std::size_t a = n - first - tail, b = m - first - tail;
    std::vector<std::uint8_t> table((a + 1) * (b + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint8_t& { return table[i * (b + 1) + j]; };
    for (std::size_t i = a; i-- > 0;)
        for (std::size_t j = b; j-- > 0;)
            at(i, j) = painted_[first + i].Same(kept_[first + j]) ? std::uint8_t(at(i + 1, j + 1) + 1)
                                                                  : std::max(at(i + 1, j), at(i, j + 1));
    TRegion changed = std::exchange(stale_, TRegion());
    std::size_t i = 0, j = 0;
    while (i < a || j < b) {
        if (i < a && j < b && painted_[first + i].Same(kept_[first + j])) {
            ++i, ++j;
        } else if (j == b || (i < a && at(i + 1, j) >= at(i, j + 1))) {
            changed.Add(painted_[first + i++].Extent);
        } else {
            changed.Add(kept_[first + j++].Extent);
        }
    }
    for (const TRect& rect : changed.Rects()) {
        const TRect clip = rect.Scaled(target.Scale).Clipped(target.Bounds());
        if (clip.Empty())
            continue;
        // Nothing drawn before an opaque picture that covers the rectangle
        // shows there; with none, white is under everything, as a fresh raster is.
        std::size_t first = kept_.size();
        while (first > 0) {
            const TKeptDrawing& d = kept_[--first];
            if (d.Picture && !d.Transparent && d.Extent.Clipped(rect) == rect)
                break;
            if (first == 0) {
                first = kept_.size();
                break;
            }
        }
        if (first == kept_.size()) {
            first = 0;
            for (int y = clip.Top; y < clip.Bottom; ++y)
                std::fill(target.Raster.Row(y) + clip.Left, target.Raster.Row(y) + clip.Right, clWhite);
        }
        for (std::size_t k = first; k < kept_.size(); ++k)
            if (kept_[k].Extent.Intersects(rect))
                target.Painter.Paint(kept_[k], clip);
    }
    damage_.Add(changed);
    painted_ = kept_;
}
