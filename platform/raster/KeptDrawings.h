// What a canvas keeps of its drawings, and how it paints again only what changed.
//
// A canvas notes each drawing when it is made and paints its raster when the
// raster is next read. Two lists say what is what:
//
//   kept     every drawing since the raster was last covered by an opaque
//            picture, in the order drawn: drawn again in that order on a
//            white raster they make the canvas's picture (that is how it is
//            drawn again at another scale);
//   painted  the drawings the raster shows, in that order: it is exactly
//            those drawn on white, except where `stale` says otherwise.
//
// Update brings the raster from `painted` to `kept`: the drawings both lists
// hold in the same order (the longest such sequence) leave every pixel no
// other drawing touches as it is, so only the extents of the drawings that
// came, went or moved (and `stale`) are painted again, everything that
// touches them drawn once more, in order, clipped to them. Afterwards
// painted == kept, `stale` is empty, and what was painted is added to the
// damage until it is taken. A crossing that redraws the whole scene for a
// boat that moved a little paints the boat's old and new places, not the
// background under the rest.
//
// Keep holds the lists short: an opaque picture forgets the drawings it
// covers whole, those that reach past it are kept as the pictures of what the
// raster shows around it, and a list that reaches kMostKept becomes one
// picture of the raster as it is. Each of these keeps `painted` true to the
// raster (bringing it up to date first where it copies from it).
#pragma once

#include "platform/raster/Pictures.h"
#include "platform/raster/Pixels.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TBrushStyle Style = TBrushStyle::bsSolid;
    TColor Color = clWhite;
    bool operator==(const TBrush&) const = default;
};

struct TFont {
    TColor Color = clBlack;
    // Positive: the height of the character cell in pixels; negative: the em height.
    int Height = -11;
    bool operator==(const TFont&) const = default;
};

// One drawing of a canvas: a picture at (X, Y), or a line of text with the
// brush and font it was written with, and the canvas pixels it may change.
struct TKeptDrawing {
    std::shared_ptr<const TPictureData> Picture; // none: a line of text
    bool Transparent = false;
    int X = 0;
    int Y = 0;
    std::string Text;
    TBrush Brush;
    TFont Font;
    TRect Extent; // the canvas pixels it may change
    // The same drawing: it leaves the same pixels wherever it is drawn over the same ones.
    bool Same(const TKeptDrawing& other) const;
};

// Paints one drawing on the pixels of a clip of the raster (the canvas does).
class IDrawingPainter {
public:
    virtual void Paint(const TKeptDrawing& drawing, const TRect& clip) const = 0;

protected:
    ~IDrawingPainter() = default;
};

// The raster the drawings are painted on, at `Scale` raster pixels per canvas pixel.
struct TPaintTarget {
    TPixels& Raster;
    int Scale;
    const IDrawingPainter& Painter;
    // The size in canvas pixels.
    int Width() const { return Raster.Width() / Scale; }
    int Height() const { return Raster.Height() / Scale; }
    TRect Bounds() const { return {0, 0, Raster.Width(), Raster.Height()}; }
};

class TKeptDrawings {
public:
    // A list that reaches this length becomes one picture of the raster.
    static constexpr std::size_t kMostKept = 64;

    // Keeps a drawing covering canvas pixels [x0, x1) x [y0, y1), clipped to the canvas.
    void Keep(TKeptDrawing drawing, int x0, int y0, int x1, int y1, const TPaintTarget& target);
    // Paints what was kept since the raster was last brought up to date.
    void Update(const TPaintTarget& target) const;
    // The canvas pixels painted since last taken, the raster brought up to date first.
    TRegion TakeDamage(const TPaintTarget& target)
    {
        Update(target);
        return std::exchange(damage_, TRegion());
    }

    const std::vector<TKeptDrawing>& Kept() const { return kept_; }
    const std::vector<TKeptDrawing>& Painted() const { return painted_; }
    // The drawings kept, for a canvas that paints all of them on a new raster
    // and then says so (AllPainted); their extents may change with the scale.
    std::vector<TKeptDrawing>& KeptToRepaint() { return kept_; }
    // The raster shows every kept drawing now, and `damage` is what was painted.
    void AllPainted(TRegion damage)
    {
        painted_ = kept_;
        behind_ = false;
        stale_.Clear();
        damage_ = std::move(damage);
    }

private:
    std::vector<TKeptDrawing> kept_;
    // The drawings the raster shows, and whether kept_ says more; the
    // pixels painted since the damage was last taken. The raster is brought
    // up to date when read, so these change then.
    mutable std::vector<TKeptDrawing> painted_;
    mutable bool behind_ = false;
    mutable TRegion damage_;
    // What the raster shows otherwise than the drawings painted_ says, to be painted again.
    mutable TRegion stale_;
};
