// Pictures and drawing: TBitmap, TCanvas, the brush and the font, the transparency rule.
#pragma once

#include "platform/Pixels.h"
#include "platform/System.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A decoded picture, shared read-only by every bitmap filled from it. Its runs
// of pixels that differ from the lower-left pixel are worked out once, so a
// transparent draw copies whole runs instead of testing every pixel.
class TPictureData {
public:
    explicit TPictureData(TPixels pixels);

    const TPixels& Pixels() const { return pixels_; }
    TColor TransparentColor() const { return transparentColor_; }

    struct TRun {
        std::int32_t X;
        std::int32_t Length;
        std::uint32_t Packed; // where the run's pixels start in the packed copy
    };
    // The opaque runs of row y, left to right.
    std::span<const TRun> Runs(int y) const
    {
        if (rowStart_.empty())
            MakeRuns();
        return {runs_.data() + rowStart_[std::size_t(y)], runs_.data() + rowStart_[std::size_t(y) + 1]};
    }
    // Copies the opaque pixels of row y between columns x0 and x1 to the same columns of `dst`.
    // They are read from a packed copy of the opaque pixels alone, one after
    // another, which the processor streams in better than the picture's rows
    // when a frame's background copy has pushed the pictures out of its cache.
    void CopyOpaque(int y, int x0, int x1, TColor* dst) const
    {
        for (const auto& run : Runs(y)) {
            const int a = run.X > x0 ? run.X : x0;
            const int b = run.X + run.Length < x1 ? run.X + run.Length : x1;
            if (a < b)
                std::memcpy(dst + a, packed_.data() + run.Packed + (a - run.X), std::size_t(b - a) * sizeof(TColor));
        }
    }

private:
    TPixels pixels_;
    TColor transparentColor_ = clWhite;
    void MakeRuns() const;
    // Made on first use; the decoded picture itself never changes.
    mutable std::vector<TRun> runs_;
    mutable std::vector<TColor> packed_;
    mutable std::vector<std::size_t> rowStart_;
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

    // Copies columns x0..x1 of row y to the same columns of `dst`: all of them,
    // or with `transparent` only those that differ from the lower-left pixel.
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
