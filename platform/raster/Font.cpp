// Glyph rasterising and caching over stb_truetype.
#include "platform/raster/Font.h"

#include "platform/Resources.h"
#include "platform/System.h"
#include "platform/raster/Text.h"
#include "platform/raster/ThirdParty.h"

#include <cmath>
#include <map>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
ZARNO_THIRD_PARTY_BEGIN
#include <stb_truetype.h>
ZARNO_THIRD_PARTY_END

struct TFontFace::TImpl {
    stbtt_fontinfo Info{};
    int Ascender = 0;
    int Descender = 0;
    // Keyed by height and code point. Nothing is erased, because GlyphOfByte keeps pointers to the
    // entries and callers hold references.
    std::map<std::pair<int, char32_t>, TGlyph> Glyphs;

    // A positive height measures ascender to descender, a negative one the em square. With
    // ascender 1900, descender -500 and an em of 2048, 24 gives 24 / 2400 = 0.01 and -24 gives 24
    // / 2048, about 0.0117.
    float PixelsPerUnit(int height) const
    {
        return height >= 0 ? stbtt_ScaleForPixelHeight(&Info, float(height))
                           : stbtt_ScaleForMappingEmToPixels(&Info, float(-height));
    }
};

TFontFace::TFontFace() : TFontFace(LoadResourceData("DEJAVUSANS", TResourceType::RCData))
{
}

// The font info keeps pointing into `data` rather than copying it, so the bytes must outlive the
// face.
TFontFace::TFontFace(std::span<const std::uint8_t> data) : impl_(std::make_unique<TImpl>())
{
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->Info, data.data(), offset))
        throw EInvalidGraphic("Font DEJAVUSANS is malformed");
    int lineGap = 0;
    stbtt_GetFontVMetrics(&impl_->Info, &impl_->Ascender, &impl_->Descender, &lineGap);
}

TFontFace::~TFontFace() = default;

TFontFace& TFontFace::Default()
{
    static TFontFace face;
    return face;
}

// The baseline lies a fraction of a pixel below a whole row; the glyphs are
// rasterised shifted by that fraction, so that the tallest accents touch the
// cell's top row and nothing reaches above it.
int TFontFace::Ascent(int height)
{
    return int(std::floor(impl_->Ascender * impl_->PixelsPerUnit(height)));
}

int TFontFace::CellHeight(int height)
{
    // The descender is normally negative, so subtracting it adds the part below the baseline.
    return int(std::lround((impl_->Ascender - impl_->Descender) * impl_->PixelsPerUnit(height)));
}

const TGlyph& TFontFace::Glyph(char32_t codePoint, int height)
{
    auto key = std::make_pair(height, codePoint);
    auto found = impl_->Glyphs.find(key);
    if (found != impl_->Glyphs.end())
        return found->second;
    TGlyph glyph;
    const float scale = impl_->PixelsPerUnit(height);
    int index = stbtt_FindGlyphIndex(&impl_->Info, int(codePoint));
    // A character the font lacks is drawn as a question mark, but cached under its own code point,
    // so the search is not repeated.
    if (index == 0)
        index = stbtt_FindGlyphIndex(&impl_->Info, '?');
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->Info, index, &advance, &bearing);
    glyph.Advance = int(std::lround(advance * scale));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const float exactAscent = float(impl_->Ascender) * scale;
    // Must match the rounding in Ascent: an exact ascent of 18.6 gives a baseline at row 18 and a
    // shift of 0.6, so a glyph 18.6 high starts at -18, the cell's top row.
    const float shiftY = exactAscent - std::floor(exactAscent);
    stbtt_GetGlyphBitmapBoxSubpixel(&impl_->Info, index, scale, scale, 0.0f, shiftY, &x0, &y0, &x1, &y1);
    glyph.Width = x1 - x0;
    glyph.Height = y1 - y0;
    glyph.OffsetX = x0;
    glyph.OffsetY = y0;
    if (glyph.Width > 0 && glyph.Height > 0) {
        glyph.Coverage.assign(std::size_t(glyph.Width) * std::size_t(glyph.Height), 0);
        // Scale and shift have to be those the box was computed with, or the outline would not fit
        // the bitmap.
        stbtt_MakeGlyphBitmapSubpixel(&impl_->Info, glyph.Coverage.data(), glyph.Width, glyph.Height, glyph.Width,
                                      scale, scale, 0.0f, shiftY, index);
        // Splits each row so that PaintText can fill solid runs and blend only the rest: 0, 90,
        // 255, 255, 40 gives a run of 2 at column 2 and edges at columns 1 and 4.
        for (int row = 0; row < glyph.Height; ++row) {
            const std::uint8_t* cov = glyph.Coverage.data() + std::size_t(row) * std::size_t(glyph.Width);
            for (int col = 0; col < glyph.Width;) {
                if (cov[col] == 255) {
                    const int start = col;
                    while (col < glyph.Width && cov[col] == 255)
                        ++col;
                    glyph.Full.push_back({std::int16_t(row), std::int16_t(start), std::int16_t(col - start)});
                } else {
                    if (cov[col] != 0)
                        glyph.Edges.push_back({std::int16_t(row), std::int16_t(col), cov[col]});
                    ++col;
                }
            }
        }
    } else {
        // A space ends here: it has no bitmap, but its advance still moves the pen.
        glyph.Width = glyph.Height = 0;
    }
    return impl_->Glyphs.emplace(key, std::move(glyph)).first->second;
}

const TGlyph& TFontFace::GlyphOfByte(unsigned char byte, int height)
{
    // The slots serve one height at a time; left in place, they would return glyphs of the old
    // size. Refilling them after a change finds glyphs already made in the map, without
    // rasterising again.
    if (height != byteHeight_) {
        byByte_.fill(nullptr);
        byteHeight_ = height;
    }
    const TGlyph*& slot = byByte_[byte];
    if (!slot)
        slot = &Glyph(Cp1250ToCodePoint(byte), height); // the map keeps its nodes where they are
    return *slot;
}
