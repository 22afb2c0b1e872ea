// Bitmaps, the canvas and the picture cache.
#include "platform/Graphics.h"

#include "platform/Bmp.h"
#include "platform/Font.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

TPictureData::TPictureData(TPixels pixels) : pixels_(std::move(pixels))
{
    if (!pixels_.Empty())
        transparentColor_ = pixels_.At(0, pixels_.Height() - 1);
}

void TPictureData::MakeRuns() const
{
    // Worked out the first time the picture is drawn transparent: a picture that is
    // only ever drawn opaque (the background) needs no runs and no packed copy.
    const int w = pixels_.Width();
    const int h = pixels_.Height();
    rowStart_.reserve(std::size_t(h) + 1);
    for (int y = 0; y < h; ++y) {
        rowStart_.push_back(runs_.size());
        const TColor* row = pixels_.Row(y);
        int x = 0;
        while (x < w) {
            while (x < w && row[x] == transparentColor_)
                ++x;
            const int start = x;
            while (x < w && row[x] != transparentColor_)
                ++x;
            if (x > start) {
                runs_.push_back({start, x - start, std::uint32_t(packed_.size())});
                packed_.insert(packed_.end(), row + start, row + x);
            }
        }
    }
    rowStart_.push_back(runs_.size());
}

namespace {

// The most pixels an opaque draw keeps aside between its rows to copy them in one go.
constexpr std::size_t kMaxGapPixels = 2048;

std::map<std::string, std::shared_ptr<const TPictureData>, std::less<>>& PictureCache()
{
    static std::map<std::string, std::shared_ptr<const TPictureData>, std::less<>> cache;
    return cache;
}

std::string UpperName(std::string_view name)
{
    std::string up(name);
    for (char& c : up)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return up;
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
    const std::string key = UpperName(name);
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
        std::memcpy(dst + x0, src + x0, std::size_t(x1 - x0) * sizeof(TColor));
    } else if (shared_) {
        shared_->CopyOpaque(y, x0, x1, dst);
    } else {
        // A picture drawn on through its own canvas: no precomputed runs.
        const TColor key = TransparentColor();
        for (int x = x0; x < x1; ++x)
            if (src[x] != key)
                dst[x] = src[x];
    }
}

TColor TBitmap::TransparentColor() const
{
    const TPixels& p = Pixels();
    return p.Empty() ? clWhite : p.At(0, p.Height() - 1);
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
            bitmap.CopyRow(sy, x0, x1, target_.Row(sy + y) + x, true);
    } else {
        const std::size_t count = std::size_t(x1 - x0);
        const std::size_t gap = std::size_t(target_.Stride()) - count;
        const std::size_t rows = std::size_t(y1 - y0);
        TColor* d = target_.Row(y0 + y) + x + x0;
        const TColor* s = src.Row(y0) + x0;
        if (src.Stride() == target_.Stride() && &src != &target_ && gap * (rows - 1) <= kMaxGapPixels) {
            // Rows of equal stride with a narrow gap between them (the background
            // at (1, 1) leaves out one column) form one run in memory. One long
            // copy runs as fast as a bare copy of the frame, while a copy per row
            // to a destination off the 64-byte grid is markedly slower; the
            // pixels in the gaps are kept aside and put back afterwards.
            TColor kept[kMaxGapPixels];
            for (std::size_t r = 0; r + 1 < rows; ++r)
                std::memcpy(kept + r * gap, d + r * std::size_t(target_.Stride()) + count, gap * sizeof(TColor));
            std::memcpy(d, s, ((rows - 1) * std::size_t(target_.Stride()) + count) * sizeof(TColor));
            for (std::size_t r = 0; r + 1 < rows; ++r)
                std::memcpy(d + r * std::size_t(target_.Stride()) + count, kept + r * gap, gap * sizeof(TColor));
        } else {
            for (std::size_t r = 0; r < rows; ++r)
                std::memcpy(d + r * std::size_t(target_.Stride()), s + r * std::size_t(src.Stride()), count * sizeof(TColor));
        }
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
    // Red and blue are blended side by side in the two 16-bit halves of one
    // word, green on its own; (t + 1 + (t >> 8)) >> 8 is t / 255 for every t
    // below 65536, so each half divides by 255 without spilling into the other.
    const std::uint32_t fontRB = Font.Color & 0x00FF00FFu;
    const std::uint32_t fontG = (Font.Color >> 8) & 0xFFu;
    // The font colour's share at each coverage, with the rounding term, once per line.
    std::array<std::uint32_t, 256> fontRBa;
    std::array<std::uint32_t, 256> fontGa;
    for (std::uint32_t a = 0; a < 256; ++a) {
        fontRBa[a] = fontRB * a + 0x007F007Fu;
        fontGa[a] = fontG * a + 0x7Fu;
    }
    auto blend = [&](TColor bg, std::uint32_t a) {
        std::uint32_t rb = fontRBa[a] + (bg & 0x00FF00FFu) * (255 - a);
        rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        std::uint32_t gg = fontGa[a] + ((bg >> 8) & 0xFFu) * (255 - a);
        gg = ((gg + 1 + (gg >> 8)) >> 8) & 0xFFu;
        return rb | (gg << 8);
    };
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
