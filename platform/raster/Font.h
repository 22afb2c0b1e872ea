// The one embedded typeface, rasterised with stb_truetype so text looks the same on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

struct TGlyph {
    int Width = 0;
    int Height = 0;
    int OffsetX = 0; // from the pen position to the coverage bitmap's left column
    int OffsetY = 0; // from the baseline to the coverage bitmap's top row
    int Advance = 0; // whole pixels, as a hinted screen font advances
    std::vector<std::uint8_t> Coverage;
    // The same coverage as lists, worked out once: the runs of fully covered
    // pixels, and the partly covered pixels with their coverage. Pixels of no
    // coverage are in neither.
    struct TRun {
        std::int16_t Row;
        std::int16_t Col;
        std::int16_t Length;
    };
    struct TEdge {
        std::int16_t Row;
        std::int16_t Col;
        std::uint8_t Coverage;
    };
    std::vector<TRun> Full;
    std::vector<TEdge> Edges;
};

class TFontFace {
public:
    // The default face of every canvas: DejaVu Sans from the resource "DEJAVUSANS".
    static TFontFace& Default();
    // A face read from the bytes of a TrueType file, which must outlive it.
    explicit TFontFace(std::span<const std::uint8_t> data);
    ~TFontFace();

    // `height` as TFont::Height: positive the cell height, negative the em height.
    int Ascent(int height);
    int CellHeight(int height);
    const TGlyph& Glyph(char32_t codePoint, int height);
    // The glyph of a Windows-1250 byte, looked up in a table for the height last asked for.
    const TGlyph& GlyphOfByte(unsigned char byte, int height);

private:
    TFontFace();
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
    int byteHeight_ = 0;
    std::array<const TGlyph*, 256> byByte_{};
};
