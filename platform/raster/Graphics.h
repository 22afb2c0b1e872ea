// Drawing: TBitmap and the TCanvas that draws on it, with its damage (defined
// in Canvas.cpp). The pictures they draw are in Pictures.h, what a canvas
// keeps of its drawings and how it paints again only what changed in
// KeptDrawings.h.
#pragma once

#include "platform/raster/KeptDrawings.h"
#include "platform/raster/Pictures.h"
#include "platform/raster/PixelKernels.h"
#include "platform/raster/Pixels.h"
#include "platform/System.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TCanvas;

class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;

    // The size in canvas pixels.
    int Width() const;
    int Height() const;
    bool Empty() const { return Width() == 0 || Height() == 0; }

    // Fills the bitmap from the named picture resource of the program. The
    // picture is decoded once per program run; later loads share that copy.
    void LoadFromResourceName(std::string_view name);
    // Fills the bitmap from a picture decoded elsewhere (the restart picture of the window definition).
    void Assign(std::shared_ptr<const TPictureData> picture);
    // A white picture of the given size in canvas pixels, drawable through
    // Canvas(), held at `scale` screen pixels per canvas pixel.
    void SetSize(int width, int height, int scale = 1);
    // The screen pixels per canvas pixel of a picture drawn on through its
    // canvas; a new scale redraws what its canvas drew since it was last
    // covered, so that the picture is as sharp as if drawn at that scale.
    int PixelScale() const { return own_ ? scale_ : 1; }
    void SetPixelScale(int scale);
    // Draws what its canvas drew again at the same scale, and counts as
    // another picture: the pictures it was drawn from may have come in since.
    void Redraw();

    // Drawn by copying only the pixels that differ from the lower-left pixel.
    bool Transparent = false;
    TColor TransparentColor() const;

    // The canvas that draws on this bitmap; it makes the bitmap's pixels its own first.
    TCanvas* Canvas();
    // Changes whenever the bitmap comes to hold another picture (loaded,
    // assigned, sized, or held at another scale); what its canvas draws is
    // the canvas's damage instead.
    std::uint64_t Version() const { return version_; }

    // The canvas if one was asked for, without making one.
    const TCanvas* ExistingCanvas() const { return canvas_.get(); }

    const TPictureData* Data() const { return shared_.get(); }
    // The pixels as held: at PixelScale() for a picture of its own, else at 1.
    const TPixels& Pixels() const;
    // The picture as the bitmap is drawn now, for a canvas or a log of drawings.
    std::shared_ptr<const TPictureData> Picture() const;

    // Copies those of columns x0..x1 of row y that differ from the lower-left
    // pixel (the transparent colour) to `dst`, which receives column x0.
    void CopyRow(int y, int x0, int x1, TColor* dst) const;
    // The same at `scale` screen pixels per canvas pixel (rows and columns at that scale), `dst` receiving column x0.
    const TPixels& PixelsAt(int scale) const;
    void CopyRowAt(int scale, int y, int x0, int x1, TColor* dst) const;

    // Called after every change made through the canvas.
    std::function<void()> OnChange;

    // The faults of the pictures painted for a scale that the bitmap, or what
    // its canvas drew, found unusable since last asked (TPictureData::TakeFaults).
    std::vector<std::string> TakePictureFaults();

private:
    void MakeOwn();
    // The raster at `scale`, everything its canvas drew painted again on a fresh one.
    void Repaint(int scale);

    std::shared_ptr<const TPictureData> shared_;
    std::uint64_t version_ = 0;
    std::unique_ptr<TPixels> own_;
    int scale_ = 1;
    // The picture of its own at another scale than its own, made when asked for.
    mutable std::unique_ptr<const TPictureData> ownAtScale_;
    std::unique_ptr<TCanvas> canvas_;
};

// A canvas draws at a scale: each canvas pixel is `scale` x `scale` pixels
// of its raster, and everything is drawn at `scale` times its position from
// the pictures painted for that scale, text at `scale` times its height. Its
// callers work in canvas pixels whatever the scale.
//
// It keeps what it drew since its raster was last covered by an opaque
// picture, so that it can draw it all again at another scale (Retarget), and
// so that a frame costs what changed: a drawing is only noted when it is
// made, and the raster is brought up to date when it is next read (its
// pixels, its raster, the bitmap's rows as a window composes them), painting
// again only the drawings that came, went or moved (KeptDrawings.h). What was
// painted again is the canvas's damage, until taken.
class TCanvas : public TObject, private IDrawingPainter {
public:
    explicit TCanvas(TPixels& target, std::function<void()> onChange = {}, int scale = 1,
                     std::shared_ptr<const TPictureData> initial = {});
    ~TCanvas() override;

    TBrush Brush;
    TFont Font;

    // Draws the picture at its own size with its top-left corner at (x, y),
    // clipped to the canvas; transparent pictures leave the canvas unchanged
    // wherever they hold their transparent colour.
    void Draw(int x, int y, TBitmap& bitmap);
    // Draws one line of Windows-1250 text with its cell's top-left corner at (x, y).
    void TextOut(int x, int y, std::string_view textCp1250);
    int TextWidth(std::string_view textCp1250) const;
    int TextHeight(std::string_view textCp1250) const;

    // The colour of canvas pixel (x, y) (its raster's top-left pixel of it).
    TColor Pixel(int x, int y) const;
    // The size in canvas pixels.
    int Width() const { return target_->Width() / scale_; }
    int Height() const { return target_->Height() / scale_; }
    int PixelScale() const { return scale_; }
    // The raster, at PixelScale() pixels per canvas pixel, with everything drawn so far.
    const TPixels& Target() const
    {
        Update();
        return *target_;
    }
    // Paints what was drawn since the raster was last brought up to date.
    void Update() const { drawings_.Update(PaintTarget()); }
    // The canvas pixels painted since the damage was last taken (everything
    // after Retarget), the raster brought up to date first; none is left.
    TRegion TakeDamage();

    // Draws everything drawn since the raster was last covered again on
    // `target` (white, of the canvas's size at `scale`), which becomes the
    // canvas's raster. When a drawing fails, the canvas stays on its old
    // raster at its old scale and the error goes on.
    void Retarget(TPixels& target, int scale);
    // How many drawings would be drawn again.
    std::size_t KeptDrawings() const { return drawings_.Kept().size(); }
    // Those drawings, in order, as a log: the picture (none for a line of
    // text), drawn transparent or not, at (X, Y) in canvas pixels, and the
    // canvas pixels it may change.
    struct TLoggedDrawing {
        std::shared_ptr<const TPictureData> Picture;
        bool Transparent = false;
        int X = 0;
        int Y = 0;
        TRect Extent;
    };
    std::vector<TLoggedDrawing> Drawings() const;
    // The faults of the pictures it drew that were found since last asked (TPictureData::TakeFaults).
    std::vector<std::string> TakePictureFaults() { return std::exchange(faults_, {}); }

private:
    void Changed();
    // The picture at the canvas's scale, what was found wrong on the way kept for the loop.
    const TPictureData& AtCanvasScale(const TPictureData& picture) const;
    // Paints `drawing` on the raster pixels of `clip`.
    void Paint(const TKeptDrawing& drawing, const TRect& clip) const override;
    void PaintPicture(const TPictureData& picture, bool transparent, int x, int y, const TRect& clip) const;
    void PaintText(int x, int y, std::string_view textCp1250, const TFont& font, const TBrush& brush,
                   const TRect& clip) const;
    // The canvas pixels a line of text changes at the canvas's scale.
    TRect TextExtent(int x, int y, std::string_view textCp1250, const TFont& font, const TBrush& brush) const;
    // Its raster as the kept drawings paint it.
    TPaintTarget PaintTarget() const { return {*target_, scale_, *this}; }
    TRect Bounds() const { return {0, 0, target_->Width(), target_->Height()}; }

    TPixels* target_;
    std::function<void()> onChange_;
    int scale_;
    TKeptDrawings drawings_;
    mutable std::vector<std::string> faults_;
};

