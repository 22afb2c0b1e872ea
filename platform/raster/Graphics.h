// Pictures and drawing: TBitmap, TCanvas, the brush and the font, the transparency rule.
// The named pictures and their lookup per factor are in Pictures.cpp, the
// bitmaps and the canvas with its damage in Canvas.cpp.
#pragma once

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

// A decoded picture, shared read-only by every bitmap filled from it. Its
// opaque runs are worked out the first time it is drawn transparent, so such
// a draw copies whole runs instead of testing every pixel; a picture only
// ever drawn opaque (the background) carries none.
//
// A picture is painted for a number of screen pixels per canvas pixel, its
// scale (1 for the named pictures). On a canvas of another scale it is drawn
// from its version for that scale: for a named picture the resource painted
// for it (NAME@2X for 2), decoded the first time it is asked for; where there
// is none, the version for the largest factor that divides the scale, its
// pixels duplicated. A painted picture that cannot be used (it does not
// decode, or is not exactly its scale times the picture's size) counts as
// none, decided once per picture and scale.
// The resource name of the named picture painted for a scale: POZADIE@2X.
std::string PaintedName(const std::string& name, int scale);

class TPictureData {
public:
    explicit TPictureData(TPixels pixels, std::string name = {}, int scale = 1);
    // A picture of `width` x `height` pixels decoded by `decode` when its
    // pixels are first asked for, which must not fail: on a dense screen a
    // named picture is drawn from its painted version, and its own pixels are
    // never needed.
    TPictureData(int width, int height, std::function<TPixels()> decode, std::string name);
    ~TPictureData();

    const TPixels& Pixels() const
    {
        if (decode_)
            Decode();
        return pixels_;
    }
    // Whether its pixels were decoded yet.
    bool Decoded() const { return !decode_; }
    // The size in pixels at its own scale, known without decoding.
    int Width() const { return width_; }
    int Height() const { return height_; }
    TColor TransparentColor() const
    {
        Pixels();
        return transparentColor_;
    }
    // The resource the picture was decoded from, in upper case; empty for none.
    const std::string& Name() const { return name_; }
    int Scale() const { return scale_; }
    // The same picture at `scale` screen pixels per canvas pixel; this one at its own scale.
    const TPictureData& AtScale(int scale) const;
    // Drawn at a scale whose painted picture was missing, from the smaller
    // one: forgets that, so the next AtScale looks for the painted one again.
    void LookAgainForPainted() const;
    // Lets go of its versions for every other scale than `scale` (a draw
    // asks again for one it needs, from the resource it was made from).
    void KeepOnlyScale(int scale) const;
    // What was wrong with the pictures painted for a scale that were found
    // unusable since last asked (each is found once, when first needed, and
    // drawn as if missing); asking empties the list. Whoever draws the
    // picture hands them on, up to the loop that reports them.
    std::vector<std::string> TakeFaults() const { return std::exchange(faults_, {}); }

    // Copies the opaque pixels of row y between columns x0 and x1 to `dst`, which receives column x0.
    void CopyOpaque(int y, int x0, int x1, TColor* dst) const
    {
        if (!runs_)
            runs_ = std::make_unique<const TOpaqueRuns>(Pixels(), TransparentColor());
        runs_->CopyRow(y, x0, x1, dst);
    }

private:
    void Decode() const;

    // Decoded on first use when made with a decoder.
    mutable TPixels pixels_;
    mutable TColor transparentColor_;
    mutable std::function<TPixels()> decode_;
    int width_;
    int height_;
    std::string name_;
    int scale_;
    // Made on first use; the decoded picture itself never changes.
    mutable std::unique_ptr<const TOpaqueRuns> runs_;
    mutable std::map<int, std::unique_ptr<const TPictureData>> scaled_;
    // Stand-ins for a scale whose painted picture may still come; kept for
    // as long as the picture lives, as a draw may still hold one.
    mutable std::map<int, std::unique_ptr<const TPictureData>> provisional_;
    // The factors whose painted picture cannot be used: drawn as if missing.
    mutable std::set<int> refused_;
    // The scales drawn from the smaller picture because their painted one was
    // missing, and those stand-ins once forgotten (a draw may still hold one).
    mutable std::set<int> missing_;
    mutable std::vector<std::unique_ptr<const TPictureData>> retired_;
    // What was wrong with them, until taken.
    mutable std::vector<std::string> faults_;
};

class TCanvas;
enum class TResourceType;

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

// A canvas draws at a scale: each canvas pixel is `scale` x `scale` pixels
// of its raster, and everything is drawn at `scale` times its position from
// the pictures painted for that scale, text at `scale` times its height. Its
// callers work in canvas pixels whatever the scale.
//
// It keeps what it drew since its raster was last covered by an opaque
// picture, so that it can draw it all again at another scale (Retarget), and
// so that a frame costs what changed: a drawing is only noted when it is
// made, and the raster is brought up to date when it is next read (its
// pixels, its raster, the bitmap's rows as a window composes them). Then the
// drawings noted are compared with those the raster shows, and only the
// rectangles of the drawings that came, went or moved are painted again, by
// drawing everything that touches them once more, in order, clipped to them.
// A crossing that redraws the whole scene for a boat that moved a little
// paints the boat's old and new places, not the background under the rest.
// What was painted again is the canvas's damage, until taken.
class TCanvas : public TObject {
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
    void Update() const;
    // The canvas pixels painted since the damage was last taken (everything
    // after Retarget), the raster brought up to date first; none is left.
    TRegion TakeDamage();

    // Draws everything drawn since the raster was last covered again on
    // `target` (white, of the canvas's size at `scale`), which becomes the
    // canvas's raster. When a drawing fails, the canvas stays on its old
    // raster at its old scale and the error goes on.
    void Retarget(TPixels& target, int scale);
    // How many drawings would be drawn again.
    std::size_t KeptDrawings() const { return kept_.size(); }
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
    struct TDrawing {
        std::shared_ptr<const TPictureData> Picture; // none: a line of text
        bool Transparent = false;
        int X = 0;
        int Y = 0;
        std::string Text;
        TBrush Brush;
        TFont Font;
        TRect Extent; // the canvas pixels it may change
        // The same drawing: it leaves the same pixels wherever it is drawn over the same ones.
        bool Same(const TDrawing& other) const;
    };
    void Changed();
    // The picture at the canvas's scale, what was found wrong on the way kept for the loop.
    const TPictureData& AtCanvasScale(const TPictureData& picture) const;
    // Paints `drawing` on the raster pixels of `clip`.
    void Paint(const TDrawing& drawing, const TRect& clip) const;
    void PaintPicture(const TPictureData& picture, bool transparent, int x, int y, const TRect& clip) const;
    void PaintText(int x, int y, std::string_view textCp1250, const TFont& font, const TBrush& brush,
                   const TRect& clip) const;
    // The canvas pixels a line of text changes at the canvas's scale.
    TRect TextExtent(int x, int y, std::string_view textCp1250, const TFont& font, const TBrush& brush) const;
    // Keeps a drawing covering canvas pixels [x0, x1) x [y0, y1).
    void Keep(TDrawing drawing, int x0, int y0, int x1, int y1);
    TRect Bounds() const { return {0, 0, target_->Width(), target_->Height()}; }

    TPixels* target_;
    std::function<void()> onChange_;
    int scale_;
    std::vector<TDrawing> kept_;
    // The drawings the raster shows, and whether kept_ says more; the
    // pixels painted since the damage was last taken. The raster is brought
    // up to date when read, so these change then.
    mutable std::vector<TDrawing> painted_;
    mutable bool behind_ = false;
    mutable TRegion damage_;
    // What the raster shows otherwise than the drawings painted_ says, to be painted again.
    mutable TRegion stale_;
    mutable std::vector<std::string> faults_;
};

// The picture cache behind LoadFromResourceName: decoded on first use. Cleared
// only by tests that swap resource sets.
std::shared_ptr<const TPictureData> LoadPicture(std::string_view name);
// A named picture of the given size whose file the resource step hands over
// later (FindPictureSize), before it is first drawn: taken then, decoded
// already where the resource step holds its raster, else from its file.
std::shared_ptr<const TPictureData> LaterPicture(std::string_view name, TResourceType type, std::pair<int, int> size);
void ClearPictureCache();
// Lets every named picture go of its versions for scales other than `scale`,
// before anything is drawn at that scale: a change of factor holds at most
// the pictures of the larger factor at any time, never both.
void KeepPicturesOnlyAtScale(int scale);
// Painted pictures that were missing when drawn are looked for again at their
// next draw (the page's came later); whether any picture was drawn without one.
bool LookAgainForPaintedPictures();

// The painted pictures still on their way (a page's files for its factor,
// which the backend tells with the density): what is drawn in their place is
// not kept, so that each is used once it has come. Handed over with each
// density the loop follows; none until then.
void SetPicturesOnTheirWay(std::vector<std::string> names);
