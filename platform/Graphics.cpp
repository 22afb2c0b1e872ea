// Bitmaps, the canvas and the picture cache.
#include "platform/Graphics.h"

#include "platform/Bmp.h"
#include "platform/Font.h"
#include "platform/Png.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

TPictureData::TPictureData(TPixels pixels, std::string name, int scale)
    : pixels_(std::move(pixels)), transparentColor_(TransparentColorOf(pixels_)), name_(std::move(name)),
      scale_(std::max(scale, 1))
{
}

TPictureData::~TPictureData() = default;

void TPictureData::CopyRow(int y, int x0, int x1, TColor* dst, bool transparent) const
{
    if (transparent)
        CopyOpaque(y, x0, x1, dst);
    else
        std::memcpy(dst, pixels_.Row(y) + x0, std::size_t(x1 - x0) * sizeof(TColor));
}

namespace {

// The resource of a picture painted for a scale: POZADIE@2X.
std::string PaintedName(const std::string& name, int scale)
{
    return name + "@" + std::to_string(scale) + "X";
}

std::vector<std::string>& PictureFaults()
{
    static std::vector<std::string> faults;
    return faults;
}

// The picture resource painted for `scale`, decoded; none when the program has
// none, or has one that cannot be used: that one is drawn as if it were
// missing, and what is wrong with it is kept for the error report.
std::unique_ptr<const TPictureData> PaintedFor(const TPictureData& picture, int scale)
{
    const std::string name = PaintedName(picture.Name(), scale);
    const auto bytes = FindResourceData(name, TResourceType::RCData);
    if (!bytes)
        return nullptr;
    const int w = picture.Pixels().Width() * scale;
    const int h = picture.Pixels().Height() * scale;
    try {
        TPixels pixels = DecodePng(*bytes, name + " for the density factor " + std::to_string(scale), w, h);
        ForgetResourceData(*bytes);
        return std::make_unique<const TPictureData>(std::move(pixels), std::string(), scale);
    } catch (const EInvalidGraphic& error) {
        PictureFaults().push_back(std::string(error.what()) + "; a smaller picture is shown enlarged instead");
        return nullptr;
    }
}

} // namespace

const TPictureData& TPictureData::AtScale(int scale) const
{
    if (scale == scale_ || scale < 1)
        return *this;
    auto found = scaled_.find(scale);
    if (found != scaled_.end())
        return *found->second;
    std::unique_ptr<const TPictureData> made;
    bool pending = false;
    if (scale_ == 1 && !name_.empty()) {
        // The painted version for the scale, or for the largest factor of it that has one.
        for (int f = scale; f >= 2 && !made; --f) {
            if (scale % f != 0)
                continue;
            if (f == scale) {
                // A painted picture that was refused is not read (nor reported) again.
                if (!refused_.contains(f)) {
                    made = PaintedFor(*this, f);
                    if (!made && FindResourceData(PaintedName(name_, f), TResourceType::RCData))
                        refused_.insert(f);
                }
            } else if (FindResourceData(PaintedName(name_, f), TResourceType::RCData)) {
                made = std::make_unique<const TPictureData>(Rescaled(AtScale(f).pixels_, f, scale), std::string(),
                                                            scale);
            }
            pending = pending || (!made && ResourcePending(PaintedName(name_, f)));
        }
    }
    if (!made && pending) {
        // Drawn from the smaller picture for now, but not kept: the next
        // draw looks again, and takes the painted one once it has come.
        auto& standIn = provisional_[scale];
        if (!standIn)
            standIn = std::make_unique<const TPictureData>(Rescaled(pixels_, scale_, scale), std::string(), scale);
        return *standIn;
    }
    if (!made)
        made = std::make_unique<const TPictureData>(Rescaled(pixels_, scale_, scale), std::string(), scale);
    return *scaled_.emplace(scale, std::move(made)).first->second;
}

namespace {

std::map<std::string, std::shared_ptr<const TPictureData>, std::less<>>& PictureCache()
{
    static std::map<std::string, std::shared_ptr<const TPictureData>, std::less<>> cache;
    return cache;
}

const TPixels& EmptyPixels()
{
    static const TPixels empty;
    return empty;
}

} // namespace

std::shared_ptr<const TPictureData> LoadPicture(std::string_view name)
{
    auto& cache = PictureCache();
    const std::string key = UpperCaseName(name);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const auto bytes = LoadResourceData(name, TResourceType::Bitmap);
    auto data = std::make_shared<const TPictureData>(DecodePicture(bytes, name), key);
    // Decoded once for the whole run: the file's bytes are not needed again.
    ForgetResourceData(bytes);
    cache.emplace(key, data);
    return data;
}

void ClearPictureCache()
{
    PictureCache().clear();
}

std::vector<std::string> TakePictureFaults()
{
    return std::exchange(PictureFaults(), {});
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

int TBitmap::Width() const
{
    return Pixels().Width() / PixelScale();
}

int TBitmap::Height() const
{
    return Pixels().Height() / PixelScale();
}

const TPixels& TBitmap::Pixels() const
{
    if (own_)
        return *own_;
    if (shared_)
        return shared_->Pixels();
    return EmptyPixels();
}

std::shared_ptr<const TPictureData> TBitmap::Picture() const
{
    if (own_)
        return std::make_shared<const TPictureData>(*own_, std::string(), scale_);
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
}

void TBitmap::SetSize(int width, int height, int scale)
{
    canvas_.reset();
    shared_.reset();
    ownAtScale_.reset();
    scale_ = std::max(scale, 1);
    own_ = std::make_unique<TPixels>(width * scale_, height * scale_, clWhite);
}

void TBitmap::SetPixelScale(int scale)
{
    if (!own_ || scale < 1 || scale == scale_)
        return;
    // The new raster is drawn completely before anything points at it: when
    // that fails, the canvas keeps the old one and the bitmap its old scale.
    auto fresh = std::make_unique<TPixels>(Width() * scale, Height() * scale, clWhite);
    if (canvas_)
        canvas_->Retarget(*fresh, scale);
    else
        *fresh = Rescaled(*own_, scale_, scale);
    own_ = std::move(fresh);
    scale_ = scale;
    ownAtScale_.reset();
}

void TBitmap::CopyRow(int y, int x0, int x1, TColor* dst, bool transparent) const
{
    const TColor* src = Pixels().Row(y);
    if (!transparent) {
        std::memcpy(dst, src + x0, std::size_t(x1 - x0) * sizeof(TColor));
    } else if (shared_) {
        shared_->CopyOpaque(y, x0, x1, dst);
    } else {
        // A picture drawn on through its own canvas: no precomputed runs.
        CopyRowKeyed(src, x0, x1, dst, TransparentColor());
    }
}

const TPixels& TBitmap::PixelsAt(int scale) const
{
    if (own_) {
        if (scale == scale_)
            return *own_;
        if (!ownAtScale_ || ownAtScale_->Scale() != scale)
            ownAtScale_ = std::make_unique<const TPictureData>(Rescaled(*own_, scale_, scale), std::string(), scale);
        return ownAtScale_->Pixels();
    }
    if (shared_)
        return shared_->AtScale(scale).Pixels();
    return EmptyPixels();
}

void TBitmap::CopyRowAt(int scale, int y, int x0, int x1, TColor* dst, bool transparent) const
{
    if (own_ && scale == scale_) {
        CopyRow(y, x0, x1, dst, transparent);
    } else if (own_) {
        const TPixels& pixels = PixelsAt(scale);
        if (transparent)
            CopyRowKeyed(pixels.Row(y), x0, x1, dst, TransparentColorOf(pixels));
        else
            std::memcpy(dst, pixels.Row(y) + x0, std::size_t(x1 - x0) * sizeof(TColor));
    } else if (shared_) {
        shared_->AtScale(scale).CopyRow(y, x0, x1, dst, transparent);
    }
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
    if (initial) {
        const int w = initial->Pixels().Width() / initial->Scale();
        const int h = initial->Pixels().Height() / initial->Scale();
        Keep({std::move(initial), false, 0, 0, {}, {}, {}}, 0, 0, w, h);
    }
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
    return target_->At(x * scale_, y * scale_);
}

void TCanvas::Keep(TDrawing drawing, int x0, int y0, int x1, int y1)
{
    // The drawings that an opaque picture covers entirely are not needed to draw the canvas again.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, Width());
    y1 = std::min(y1, Height());
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool covers = drawing.Picture && !drawing.Transparent &&
                        (keptX0_ >= keptX1_ || (x0 <= keptX0_ && y0 <= keptY0_ && x1 >= keptX1_ && y1 >= keptY1_));
    if (covers) {
        kept_.clear();
        keptX0_ = keptY0_ = keptX1_ = keptY1_ = 0;
    }
    // A canvas that is never covered keeps its picture as it is now instead of an ever longer list.
    constexpr std::size_t kMostKept = 64;
    if (kept_.size() >= kMostKept) {
        auto now = std::make_shared<const TPictureData>(*target_, std::string(), scale_);
        kept_.clear();
        kept_.push_back({std::move(now), false, 0, 0, {}, {}, {}});
        keptX0_ = keptY0_ = 0;
        keptX1_ = Width();
        keptY1_ = Height();
    }
    if (keptX0_ >= keptX1_) {
        keptX0_ = x0, keptY0_ = y0, keptX1_ = x1, keptY1_ = y1;
    } else {
        keptX0_ = std::min(keptX0_, x0);
        keptY0_ = std::min(keptY0_, y0);
        keptX1_ = std::max(keptX1_, x1);
        keptY1_ = std::max(keptY1_, y1);
    }
    kept_.push_back(std::move(drawing));
}

void TCanvas::Retarget(TPixels& target, int scale)
{
    TPixels* const oldTarget = target_;
    const int oldScale = scale_;
    target_ = &target;
    scale_ = std::max(scale, 1);
    try {
        for (const TDrawing& drawing : kept_)
            Paint(drawing);
    } catch (...) {
        // The canvas stays on its raster as it was, which its owner still holds.
        target_ = oldTarget;
        scale_ = oldScale;
        throw;
    }
    Changed();
}

void TCanvas::Paint(const TDrawing& drawing)
{
    if (drawing.Picture)
        PaintPicture(drawing.Picture->AtScale(scale_), drawing.Transparent, drawing.X, drawing.Y);
    else
        PaintText(drawing.X, drawing.Y, drawing.Text, drawing.Font, drawing.Brush);
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap)
{
    if (bitmap.Empty() || target_->Empty())
        return;
    TDrawing drawing{bitmap.Picture(), bitmap.Transparent, x, y, {}, {}, {}};
    PaintPicture(drawing.Picture->AtScale(scale_), drawing.Transparent, x, y);
    if (!bitmap.Transparent && !texts_.empty()) {
        // An opaque picture over the whole of a line's cell wipes the line out.
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + bitmap.Width(), Width()), y1 = std::min(y + bitmap.Height(), Height());
        std::erase_if(texts_, [&](const TShownText& t) {
            return t.Left >= x0 && t.Top >= y0 && t.Right <= x1 && t.Bottom <= y1;
        });
    }
    Keep(std::move(drawing), x, y, x + bitmap.Width(), y + bitmap.Height());
    Changed();
}

void TCanvas::PaintPicture(const TPictureData& picture, bool transparent, int x, int y)
{
    const TPixels& src = picture.Pixels();
    TPixels& target = *target_;
    x *= scale_;
    y *= scale_;
    // The part of the picture that lands on the canvas.
    const int x0 = std::max(0, -x);
    const int y0 = std::max(0, -y);
    const int x1 = std::min(src.Width(), target.Width() - x);
    const int y1 = std::min(src.Height(), target.Height() - y);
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
    PaintText(x, y, textCp1250, Font, Brush);
    // Where the line's letters may reach: its cell, and as much again around it for overhangs.
    const int w = TextWidth(textCp1250);
    const int h = TextHeight(textCp1250);
    TShownText shown{std::string(textCp1250), x, y, x + w, y + h};
    std::erase(texts_, shown);
    texts_.push_back(std::move(shown));
    Keep({nullptr, false, x, y, std::string(textCp1250), Brush, Font}, x - h, y - h, x + w + h, y + 2 * h);
    Changed();
}

void TCanvas::PaintText(int x, int y, std::string_view textCp1250, const TFont& font, const TBrush& brush)
{
    TFontFace& face = TFontFace::Default();
    TPixels& target_ = *this->target_;
    // At a scale, the line is set at that many times its height and position.
    const int height = font.Height * scale_;
    x *= scale_;
    y *= scale_;
    if (brush.Style == TBrushStyle::bsSolid) {
        int w = 0;
        for (char c : textCp1250)
            w += face.GlyphOfByte(static_cast<unsigned char>(c), height).Advance;
        const int h = face.CellHeight(height);
        for (int yy = std::max(0, y); yy < std::min(target_.Height(), y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(target_.Width(), x + w); ++xx)
                target_.Set(xx, yy, brush.Color);
    }
    const int baseline = y + face.Ascent(height);
    const TTextBlend blend(font.Color);
    int pen = x;
    for (char c : textCp1250) {
        const TGlyph& g = face.GlyphOfByte(static_cast<unsigned char>(c), height);
        const int gx = pen + g.OffsetX;
        const int gy = baseline + g.OffsetY;
        pen += g.Advance;
        if (gx >= 0 && gy >= 0 && gx + g.Width <= target_.Width() && gy + g.Height <= target_.Height()) {
            // The whole glyph lands on the canvas: full runs are filled, edges blended.
            for (const auto& run : g.Full)
                std::fill_n(target_.Row(gy + run.Row) + gx + run.Col, run.Length, font.Color & 0x00FFFFFFu);
            for (const auto& edge : g.Edges) {
                TColor& d = target_.Row(gy + edge.Row)[gx + edge.Col];
                d = blend(d, edge.Coverage);
            }
            continue;
        }
        // A glyph at the canvas's edge: the columns that land on the canvas,
        // clipped once per glyph, so that the loop over a row has no branch
        // for a glyph's edges to mispredict.
        const int c0 = std::max(0, -gx);
        const int c1 = std::min(g.Width, target_.Width() - gx);
        for (int row = 0; row < g.Height; ++row) {
            const int ty = gy + row;
            if (ty < 0 || ty >= target_.Height())
                continue;
            TColor* d = target_.Row(ty);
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
