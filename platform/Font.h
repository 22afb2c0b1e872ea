// The one embedded typeface, rasterised with stb_truetype so text looks the same on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct TGlyph {
    int Width = 0;
    int Height = 0;
    int OffsetX = 0; // from the pen position to the coverage bitmap's left column
    int OffsetY = 0; // from the baseline to the coverage bitmap's top row
    int Advance = 0; // whole pixels, as a hinted screen font advances
    std::vector<std::uint8_t> Coverage;
};

class TFontFace {
public:
    // The default face of every canvas: DejaVu Sans from the resource "DEJAVUSANS".
    static TFontFace& Default();
    ~TFontFace();

    // `height` as TFont::Height: positive the cell height, negative the em height.
    int Ascent(int height);
    int CellHeight(int height);
    const TGlyph& Glyph(char32_t codePoint, int height);

private:
    TFontFace();
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};
