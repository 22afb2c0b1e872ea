// Bitmaps, the canvas and the picture cache.
#include "platform/Graphics.h"

#include "platform/Bmp.h"
#include "platform/Font.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

TPictureData::TPictureData(TPixels pixels)
    : pixels_(std::move(pixels)), transparentColor_(TransparentColorOf(pixels_))
{
}

TPictureData::~TPictureData() = default;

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
    auto data = std::make_shared<const TPictureData>(DecodeBmp(bytes, name));
    // Decoded once for the whole run: the file's bytes are not needed again.
    ForgetResourceData(bytes);
    cache.emplace(key, data);
    return data;
}

void ClearPictureCache()
{
    PictureCache().clear();
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

int TBitmap::Width() const
{
    return Pixels().Width();
}

int TBitmap::Height() const
{
    return Pixels().Height();
}

const TPixels& TBitmap::Pixels() const
{
    if (own_)
        return *own_;
    if (shared_)
        return shared_->Pixels();
    return EmptyPixels();
}

void TBitmap::LoadFromResourceName(std::string_view name)
{
    Assign(LoadPicture(name));
}

void TBitmap::Assign(std::shared_ptr<const TPictureData> picture)
{
    canvas_.reset();
    own_.reset();
    shared_ = std::move(picture);
}

void TBitmap::SetSize(int width, int height)
{
    canvas_.reset();
    shared_.reset();
    own_ = std::make_unique<TPixels>(width, height, clWhite);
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

TColor TBitmap::TransparentColor() const
{
    return TransparentColorOf(Pixels());
}

void TBitmap::MakeOwn()
{
    if (own_)
        return;
    own_ = std::make_unique<TPixels>(shared_ ? shared_->Pixels() : TPixels());
    shared_.reset();
}

TCanvas* TBitmap::Canvas()
{
    if (!canvas_) {
        MakeOwn();
        canvas_ = std::make_unique<TCanvas>(*own_, [this] {
            if (OnChange)
                OnChange();
        });
    }
    return canvas_.get();
}

TCanvas::TCanvas(TPixels& target, std::function<void()> onChange) : target_(target), onChange_(std::move(onChange))
{
}

void TCanvas::Changed()
{
    if (onChange_)
        onChange_();
}

TColor TCanvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= target_.Width() || y >= target_.Height())
        return clWhite;
    return target_.At(x, y);
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap)
{
    const TPixels& src = bitmap.Pixels();
    if (src.Empty() || target_.Empty())
        return;
    // The part of the picture that lands on the canvas.
    const int x0 = std::max(0, -x);
    const int y0 = std::max(0, -y);
    const int x1 = std::min(src.Width(), target_.Width() - x);
    const int y1 = std::min(src.Height(), target_.Height() - y);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (bitmap.Transparent) {
        for (int sy = y0; sy < y1; ++sy)
            bitmap.CopyRow(sy, x0, x1, target_.Row(sy + y) + (x + x0), true);
    } else if (&src == &target_) {
        // A bitmap drawn on its own canvas: from a copy, as the rows may overlap.
        const TPixels copy(src);
        CopyBlock(target_.Row(y0 + y) + (x + x0), std::size_t(target_.Stride()), copy.Row(y0) + x0,
                  std::size_t(copy.Stride()), std::size_t(x1 - x0), std::size_t(y1 - y0));
    } else {
        CopyBlock(target_.Row(y0 + y) + (x + x0), std::size_t(target_.Stride()), src.Row(y0) + x0,
                  std::size_t(src.Stride()), std::size_t(x1 - x0), std::size_t(y1 - y0));
    }
    Changed();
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
    TFontFace& face = TFontFace::Default();
    if (Brush.Style == TBrushStyle::bsSolid) {
        const int w = TextWidth(textCp1250);
        const int h = face.CellHeight(Font.Height);
        for (int yy = std::max(0, y); yy < std::min(target_.Height(), y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(target_.Width(), x + w); ++xx)
                target_.Set(xx, yy, Brush.Color);
    }
    const int baseline = y + face.Ascent(Font.Height);
    const TTextBlend blend(Font.Color);
    int pen = x;
    for (char c : textCp1250) {
        const TGlyph& g = face.GlyphOfByte(static_cast<unsigned char>(c), Font.Height);
        const int gx = pen + g.OffsetX;
        const int gy = baseline + g.OffsetY;
        pen += g.Advance;
        if (gx >= 0 && gy >= 0 && gx + g.Width <= target_.Width() && gy + g.Height <= target_.Height()) {
            // The whole glyph lands on the canvas: full runs are filled, edges blended.
            for (const auto& run : g.Full)
                std::fill_n(target_.Row(gy + run.Row) + gx + run.Col, run.Length, Font.Color & 0x00FFFFFFu);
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
    Changed();
}
