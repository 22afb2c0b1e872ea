// Pictures and drawing: TBitmap, TCanvas, the brush and the font, the transparency rule.
#pragma once

#include "platform/PixelKernels.h"
#include "platform/Pixels.h"
#include "platform/System.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A decoded picture, shared read-only by every bitmap filled from it. Its
// opaque runs are worked out the first time it is drawn transparent, so such
// a draw copies whole runs instead of testing every pixel; a picture only
// ever drawn opaque (the background) carries none.
class TPictureData {
public:
    explicit TPictureData(TPixels pixels);
    ~TPictureData();

    const TPixels& Pixels() const { return pixels_; }
    TColor TransparentColor() const { return transparentColor_; }

    // Copies the opaque pixels of row y between columns x0 and x1 to `dst`, which receives column x0.
    void CopyOpaque(int y, int x0, int x1, TColor* dst) const
    {
        if (!runs_)
            runs_ = std::make_unique<const TOpaqueRuns>(pixels_, transparentColor_);
        runs_->CopyRow(y, x0, x1, dst);
    }

private:
    TPixels pixels_;
    TColor transparentColor_;
    // Made on first use; the decoded picture itself never changes.
    mutable std::unique_ptr<const TOpaqueRuns> runs_;
};

class TCanvas;

class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;

    int Width() const;
    int Height() const;
    bool Empty() const { return Width() == 0 || Height() == 0; }

    // Fills the bitmap from the named picture resource of the program. The
    // picture is decoded once per program run; later loads share that copy.
    void LoadFromResourceName(std::string_view name);
    // Fills the bitmap from a picture decoded elsewhere (the restart picture of the window definition).
    void Assign(std::shared_ptr<const TPictureData> picture);
    // A white picture of the given size, drawable through Canvas().
    void SetSize(int width, int height);

    // Drawn by copying only the pixels that differ from the lower-left pixel.
    bool Transparent = false;
    TColor TransparentColor() const;

    // The canvas that draws on this bitmap; it makes the bitmap's pixels its own first.
    TCanvas* Canvas();

    const TPictureData* Data() const { return shared_.get(); }
    const TPixels& Pixels() const;

    // Copies columns x0..x1 of row y to `dst`, which receives column x0: all of
    // them, or with `transparent` only those that differ from the lower-left pixel.
    void CopyRow(int y, int x0, int x1, TColor* dst, bool transparent) const;

    // Called after every change made through the canvas.
    std::function<void()> OnChange;

private:
    void MakeOwn();

    std::shared_ptr<const TPictureData> shared_;
    std::unique_ptr<TPixels> own_;
    std::unique_ptr<TCanvas> canvas_;
};

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TBrushStyle Style = TBrushStyle::bsSolid;
    TColor Color = clWhite;
};

struct TFont {
    TColor Color = clBlack;
    // Positive: the height of the character cell in pixels; negative: the em height.
    int Height = -11;
};

class TCanvas : public TObject {
public:
    explicit TCanvas(TPixels& target, std::function<void()> onChange = {});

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

    TColor Pixel(int x, int y) const;
    int Width() const { return target_.Width(); }
    int Height() const { return target_.Height(); }
    const TPixels& Target() const { return target_; }

private:
    void Changed();

    TPixels& target_;
    std::function<void()> onChange_;
};

// The picture cache behind LoadFromResourceName: decoded on first use. Cleared
// only by tests that swap resource sets.
std::shared_ptr<const TPictureData> LoadPicture(std::string_view name);
void ClearPictureCache();
