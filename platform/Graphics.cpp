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

TPictureData::TPictureData(TPixels pixels) : pixels_(std::move(pixels))
{
    const int w = pixels_.Width();
    const int h = pixels_.Height();
    if (w > 0 && h > 0)
        transparentColor_ = pixels_.At(0, h - 1);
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
            if (x > start)
                runs_.push_back({start, x - start});
        }
    }
    rowStart_.push_back(runs_.size());
}

namespace {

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
    auto data = std::make_shared<const TPictureData>(DecodeBmp(LoadResourceData(name, TResourceType::Bitmap), name));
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
    const TPictureData* data = bitmap.Transparent ? bitmap.Data() : nullptr;
    if (bitmap.Transparent && !data) {
        // A transparent picture drawn on through its own canvas: no precomputed runs.
        const TColor key = bitmap.TransparentColor();
        for (int sy = y0; sy < y1; ++sy) {
            const TColor* s = src.Row(sy);
            TColor* d = target_.Row(sy + y) + x;
            for (int sx = x0; sx < x1; ++sx)
                if (s[sx] != key)
                    d[sx] = s[sx];
        }
    } else if (data) {
        for (int sy = y0; sy < y1; ++sy) {
            const TColor* s = src.Row(sy);
            TColor* d = target_.Row(sy + y) + x;
            for (const auto& run : data->Runs(sy)) {
                const int a = std::max(run.X, x0);
                const int b = std::min(run.X + run.Length, x1);
                if (a < b)
                    std::memcpy(d + a, s + a, std::size_t(b - a) * sizeof(TColor));
            }
        }
    } else {
        const std::size_t bytes = std::size_t(x1 - x0) * sizeof(TColor);
        for (int sy = y0; sy < y1; ++sy)
            std::memcpy(target_.Row(sy + y) + x + x0, src.Row(sy) + x0, bytes);
    }
    Changed();
}

int TCanvas::TextWidth(std::string_view textCp1250) const
{
    int width = 0;
    for (char c : textCp1250)
        width += TFontFace::Default().Glyph(Cp1250ToCodePoint(static_cast<unsigned char>(c)), Font.Height).Advance;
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
    const unsigned fr = RedOf(Font.Color), fg = GreenOf(Font.Color), fb = BlueOf(Font.Color);
    int pen = x;
    for (char c : textCp1250) {
        const TGlyph& g = face.Glyph(Cp1250ToCodePoint(static_cast<unsigned char>(c)), Font.Height);
        const int gx = pen + g.OffsetX;
        const int gy = baseline + g.OffsetY;
        for (int row = 0; row < g.Height; ++row) {
            const int ty = gy + row;
            if (ty < 0 || ty >= target_.Height())
                continue;
            TColor* d = target_.Row(ty);
            const std::uint8_t* cov = g.Coverage.data() + std::size_t(row) * std::size_t(g.Width);
            for (int col = 0; col < g.Width; ++col) {
                const int tx = gx + col;
                const unsigned a = cov[col];
                if (a == 0 || tx < 0 || tx >= target_.Width())
                    continue;
                const TColor bg = d[tx];
                auto mix = [a](unsigned f, unsigned b) { return (f * a + b * (255 - a) + 127) / 255; };
                d[tx] = RGBColor(mix(fr, RedOf(bg)), mix(fg, GreenOf(bg)), mix(fb, BlueOf(bg)));
            }
        }
        pen += g.Advance;
    }
    Changed();
}
