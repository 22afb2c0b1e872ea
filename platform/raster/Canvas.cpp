// Bitmaps and the canvas that draws on them (what it keeps of its drawings is in KeptDrawings.cpp).
#include "platform/raster/Graphics.h"

#include "platform/raster/Font.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

namespace {

const TPixels& EmptyPixels()
{
    static const TPixels empty;
    return empty;
}

} // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

int TBitmap::Width() const
{
    return own_ ? own_->Width() / scale_ : shared_ ? shared_->Width() : 0;
}

int TBitmap::Height() const
{
    return own_ ? own_->Height() / scale_ : shared_ ? shared_->Height() : 0;
}

const TPixels& TBitmap::Pixels() const
{
    if (canvas_)
        canvas_->Update();
    if (own_)
        return *own_;
    if (shared_)
        return shared_->Pixels();
    return EmptyPixels();
}

std::shared_ptr<const TPictureData> TBitmap::Picture() const
{
    if (own_)
        return std::make_shared<const TPictureData>(Pixels(), std::string(), scale_);
    return shared_;
}

void TBitmap::LoadFromResourceName(std::string_view name)
{
    Assign(LoadPicture(name));
}

void TBitmap::Assign(std::shared_ptr<const TPictureData> picture)
{
    canvas_.reset();
    own_.reset();
    ownAtScale_.reset();
    scale_ = 1;
    shared_ = std::move(picture);
    ++version_;
}

void TBitmap::SetSize(int width, int height, int scale)
{
    canvas_.reset();
    shared_.reset();
    ownAtScale_.reset();
    scale_ = std::max(scale, 1);
    own_ = std::make_unique<TPixels>(width * scale_, height * scale_, clWhite);
    ++version_;
}

void TBitmap::SetPixelScale(int scale)
{
    if (!own_ || scale < 1 || scale == scale_)
        return;
    Repaint(scale);
}

void TBitmap::Redraw()
{
    if (own_)
        Repaint(scale_);
    else
        ++version_;
}

void TBitmap::Repaint(int scale)
{
    const int w = Width(), h = Height();
    std::unique_ptr<TPixels> fresh;
    if (canvas_) {
        // Everything its canvas drew is painted again on a fresh raster; the
        // old one goes first, so that a change of scale never holds both (on
        // a phone turned back and forth, the larger of them is all it takes).
        // When that fails, the old scale is painted again the same way. (The
        // raster object itself stays, emptied, for the canvas to point at
        // until then.)
        const int before = scale_;
        *own_ = TPixels();
        try {
            fresh = std::make_unique<TPixels>(w * scale, h * scale, clWhite);
            canvas_->Retarget(*fresh, scale);
        } catch (...) {
            *own_ = TPixels(w * before, h * before, clWhite);
            canvas_->Retarget(*own_, before);
            ++version_;
            throw;
        }
    } else {
        // The new raster is made completely before the bitmap holds it: when
        // that fails, the bitmap keeps the old one and its old scale.
        fresh = std::make_unique<TPixels>(Rescaled(*own_, scale_, scale));
    }
    own_ = std::move(fresh);
    scale_ = scale;
    ownAtScale_.reset();
    ++version_;
}

void TBitmap::CopyRow(int y, int x0, int x1, TColor* dst) const
{
    if (shared_) {
        shared_->CopyOpaque(y, x0, x1, dst);
    } else {
        // A picture drawn on through its own canvas: no precomputed runs.
        CopyRowKeyed(Pixels().Row(y), x0, x1, dst, TransparentColor());
    }
}

const TPixels& TBitmap::PixelsAt(int scale) const
{
    if (own_) {
        if (scale == scale_)
            return Pixels();
        if (!ownAtScale_ || ownAtScale_->Scale() != scale)
            ownAtScale_ = std::make_unique<const TPictureData>(Rescaled(Pixels(), scale_, scale), std::string(), scale);
        return ownAtScale_->Pixels();
    }
    if (shared_)
        return shared_->AtScale(scale).Pixels();
    return EmptyPixels();
}

void TBitmap::CopyRowAt(int scale, int y, int x0, int x1, TColor* dst) const
{
    if (own_ && scale == scale_) {
        CopyRow(y, x0, x1, dst);
    } else if (own_) {
        const TPixels& pixels = PixelsAt(scale);
        CopyRowKeyed(pixels.Row(y), x0, x1, dst, TransparentColorOf(pixels));
    } else if (shared_) {
        shared_->AtScale(scale).CopyOpaque(y, x0, x1, dst);
    }
}

std::vector<std::string> TBitmap::TakePictureFaults()
{
    std::vector<std::string> faults = canvas_ ? canvas_->TakePictureFaults() : std::vector<std::string>();
    if (shared_)
        for (std::string& fault : shared_->TakeFaults())
            faults.push_back(std::move(fault));
    return faults;
}

TColor TBitmap::TransparentColor() const
{
    return TransparentColorOf(Pixels());
}

void TBitmap::MakeOwn()
{
    if (own_)
        return;
    own_ = std::make_unique<TPixels>(shared_ ? shared_->Pixels() : TPixels());
    scale_ = 1;
    ++version_;
}

TCanvas* TBitmap::Canvas()
{
    if (!canvas_) {
        // A picture drawn on from a loaded one keeps that one as its first drawing.
        std::shared_ptr<const TPictureData> initial = own_ ? nullptr : shared_;
        MakeOwn();
        shared_.reset();
        canvas_ = std::make_unique<TCanvas>(
            *own_,
            [this] {
                ownAtScale_.reset();
                if (OnChange)
                    OnChange();
            },
            scale_, std::move(initial));
    }
    return canvas_.get();
}

TCanvas::TCanvas(TPixels& target, std::function<void()> onChange, int scale,
                 std::shared_ptr<const TPictureData> initial)
    : target_(&target), onChange_(std::move(onChange)), scale_(std::max(scale, 1))
{
    if (!initial) {
        // Painting again starts from white; a raster that starts otherwise
        // keeps what it shows as the first drawing under everything.
        bool white = true;
        for (int y = 0; y < target.Height() && white; ++y)
            white = std::all_of(target.Row(y), target.Row(y) + target.Width(), [](TColor c) { return c == clWhite; });
        if (!white)
            initial = std::make_shared<const TPictureData>(target, std::string(), scale_);
    }
    if (initial) {
        const int w = initial->Width() / initial->Scale();
        const int h = initial->Height() / initial->Scale();
        drawings_.Keep({std::move(initial), false, 0, 0, {}, {}, {}, {}}, 0, 0, w, h, PaintTarget());
    }
    // The raster holds the initial picture already.
    drawings_.AllPainted({});
}

TCanvas::~TCanvas() = default;

void TCanvas::Changed()
{
    if (onChange_)
        onChange_();
}

TColor TCanvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return clWhite;
    Update();
    return target_->At(x * scale_, y * scale_);
}

TRegion TCanvas::TakeDamage()
{
    return drawings_.TakeDamage(PaintTarget());
}

void TCanvas::Retarget(TPixels& target, int scale)
{
    TPixels* const oldTarget = target_;
    const int oldScale = scale_;
    target_ = &target;
    scale_ = std::max(scale, 1);
    try {
        for (const TKeptDrawing& drawing : drawings_.Kept())
            Paint(drawing, Bounds());
    } catch (...) {
        // The canvas stays on its raster as it was, which its owner still holds.
        target_ = oldTarget;
        scale_ = oldScale;
        throw;
    }
    // A line's letters at another height reach a little otherwise.
    for (TKeptDrawing& drawing : drawings_.KeptToRepaint())
        if (!drawing.Picture)
            drawing.Extent =
                TextExtent(drawing.X, drawing.Y, drawing.Text, drawing.Font, drawing.Brush).Clipped({0, 0, Width(), Height()});
    TRegion whole;
    whole.Add(TRect{0, 0, Width(), Height()});
    drawings_.AllPainted(std::move(whole));
    Changed();
}

const TPictureData& TCanvas::AtCanvasScale(const TPictureData& picture) const
{
    const TPictureData& scaled = picture.AtScale(scale_);
    for (std::string& fault : picture.TakeFaults())
        faults_.push_back(std::move(fault));
    return scaled;
}

void TCanvas::Paint(const TKeptDrawing& drawing, const TRect& clip) const
{
    if (drawing.Picture)
        PaintPicture(AtCanvasScale(*drawing.Picture), drawing.Transparent, drawing.X, drawing.Y, clip);
    else
        PaintText(drawing.X, drawing.Y, drawing.Text, drawing.Font, drawing.Brush, clip);
}

std::vector<TCanvas::TLoggedDrawing> TCanvas::Drawings() const
{
    std::vector<TLoggedDrawing> log;
    for (const TKeptDrawing& d : drawings_.Kept())
        log.push_back({d.Picture, d.Transparent, d.X, d.Y, d.Extent});
    return log;
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap)
{
    if (bitmap.Empty() || target_->Empty())
        return;
    TKeptDrawing drawing{bitmap.Picture(), bitmap.Transparent, x, y, {}, {}, {}, {}};
    // The picture at the canvas's scale is made (and decoded) now, so that a
    // picture that cannot be had fails the drawing rather than a later read.
    (void)AtCanvasScale(*drawing.Picture).Pixels();
    drawings_.Keep(std::move(drawing), x, y, x + bitmap.Width(), y + bitmap.Height(), PaintTarget());
    Changed();
}

void TCanvas::PaintPicture(const TPictureData& picture, bool transparent, int x, int y, const TRect& clip) const
{
    const TPixels& src = picture.Pixels();
    TPixels& target = *target_;
    x *= scale_;
    y *= scale_;
    // The part of the picture that lands inside the clip.
    const int x0 = std::max(0, clip.Left - x);
    const int y0 = std::max(0, clip.Top - y);
    const int x1 = std::min(src.Width(), clip.Right - x);
    const int y1 = std::min(src.Height(), clip.Bottom - y);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (transparent) {
        for (int sy = y0; sy < y1; ++sy)
            picture.CopyOpaque(sy, x0, x1, target.Row(sy + y) + (x + x0));
    } else {
        CopyBlock(target.Row(y0 + y) + (x + x0), std::size_t(target.Stride()), src.Row(y0) + x0,
                  std::size_t(src.Stride()), std::size_t(x1 - x0), std::size_t(y1 - y0));
    }
}

int TCanvas::TextWidth(std::string_view textCp1250) const
{
    int width = 0;
    for (char c : textCp1250)
        width += TFontFace::Default().GlyphOfByte(static_cast<unsigned char>(c), Font.Height).Advance;
    return width;
}

int TCanvas::TextHeight(std::string_view) const
{
    return TFontFace::Default().CellHeight(Font.Height);
}

void TCanvas::TextOut(int x, int y, std::string_view textCp1250)
{
    // A line written again as the raster shows it reaches where it reached.
    const std::vector<TKeptDrawing>& painted = drawings_.Painted();
    const auto shown = std::find_if(painted.begin(), painted.end(), [&](const TKeptDrawing& d) {
        return !d.Picture && d.X == x && d.Y == y && d.Text == textCp1250 && d.Font == Font && d.Brush == Brush;
    });
    const TRect reach = shown != painted.end() ? shown->Extent : TextExtent(x, y, textCp1250, Font, Brush);
    drawings_.Keep({nullptr, false, x, y, std::string(textCp1250), Brush, Font, {}}, reach.Left, reach.Top,
                   reach.Right, reach.Bottom, PaintTarget());
    Changed();
}

TRect TCanvas::TextExtent(int x, int y, std::string_view textCp1250, const TFont& font, const TBrush& brush) const
{
    // Where the line's letters reach at this scale (a letter may overhang its
    // cell), and its cell when the brush fills it, in whole canvas pixels.
    TFontFace& face = TFontFace::Default();
    const int height = font.Height * scale_;
    const int sx = x * scale_, sy = y * scale_;
    const int baseline = sy + face.Ascent(height);
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int pen = sx;
    for (char c : textCp1250) {
        const TGlyph& g = face.GlyphOfByte(static_cast<unsigned char>(c), height);
        if (g.Width > 0 && g.Height > 0) {
            left = std::min(left, pen + g.OffsetX);
            top = std::min(top, baseline + g.OffsetY);
            right = std::max(right, pen + g.OffsetX + g.Width);
            bottom = std::max(bottom, baseline + g.OffsetY + g.Height);
        }
        pen += g.Advance;
    }
    if (brush.Style == TBrushStyle::bsSolid && pen > sx) {
        left = std::min(left, sx);
        top = std::min(top, sy);
        right = std::max(right, pen);
        bottom = std::max(bottom, sy + face.CellHeight(height));
    }
    if (left >= right || top >= bottom)
        return {};
    const auto down = [this](int v) { return v >= 0 ? v / scale_ : -((-v + scale_ - 1) / scale_); };
    const auto up = [this](int v) { return v >= 0 ? (v + scale_ - 1) / scale_ : -(-v / scale_); };
    return {down(left), down(top), up(right), up(bottom)};
}

void TCanvas::PaintText(int x, int y, std::string_view textCp1250, const TFont& font, const TBrush& brush,
                        const TRect& clip) const
{
    TFontFace& face = TFontFace::Default();
    TPixels& target = *target_;
    // At a scale, the line is set at that many times its height and position.
    const int height = font.Height * scale_;
    x *= scale_;
    y *= scale_;
    if (brush.Style == TBrushStyle::bsSolid) {
        int w = 0;
        for (char c : textCp1250)
            w += face.GlyphOfByte(static_cast<unsigned char>(c), height).Advance;
        const int h = face.CellHeight(height);
        for (int yy = std::max(clip.Top, y); yy < std::min(clip.Bottom, y + h); ++yy)
            for (int xx = std::max(clip.Left, x); xx < std::min(clip.Right, x + w); ++xx)
                target.Set(xx, yy, brush.Color);
    }
    const int baseline = y + face.Ascent(height);
    const TTextBlend blend(font.Color);
    int pen = x;
    for (char c : textCp1250) {
        const TGlyph& g = face.GlyphOfByte(static_cast<unsigned char>(c), height);
        const int gx = pen + g.OffsetX;
        const int gy = baseline + g.OffsetY;
        pen += g.Advance;
        if (gx >= clip.Left && gy >= clip.Top && gx + g.Width <= clip.Right && gy + g.Height <= clip.Bottom) {
            // The whole glyph lands inside the clip: full runs are filled, edges blended.
            for (const auto& run : g.Full)
                std::fill_n(target.Row(gy + run.Row) + gx + run.Col, run.Length, font.Color & 0x00FFFFFFu);
            for (const auto& edge : g.Edges) {
                TColor& d = target.Row(gy + edge.Row)[gx + edge.Col];
                d = blend(d, edge.Coverage);
            }
            continue;
        }
        // A glyph across the clip's edge: the columns that land inside it,
        // clipped once per glyph, so that the loop over a row has no branch
        // for a glyph's edges to mispredict. A full pixel blends to the font
        // colour itself, so both ways give the same pixels.
        const int c0 = std::max(0, clip.Left - gx);
        const int c1 = std::min(g.Width, clip.Right - gx);
        for (int row = std::max(0, clip.Top - gy); row < std::min(g.Height, clip.Bottom - gy); ++row) {
            TColor* d = target.Row(gy + row);
            const std::uint8_t* cov = g.Coverage.data() + std::size_t(row) * std::size_t(g.Width);
            for (int col = c0; col < c1; ++col) {
                const std::uint32_t a = cov[col];
                const TColor bg = d[gx + col];
                // Where the glyph does not cover the pixel it stays exactly as it was.
                d[gx + col] = a != 0 ? blend(bg, a) : bg;
            }
        }
    }
}
