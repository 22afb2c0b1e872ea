// The embedded typeface is cut down to the characters of Windows-1250: every
// byte must draw exactly as the whole DejaVu Sans draws it.
#include "platform/raster/Font.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontTest, EmbeddedSubsetDrawsEveryByteAsTheWholeFace)
{
    const std::vector<std::uint8_t> wholeBytes = ReadFile(ZARNO_WHOLE_FONT);
    ASSERT_GT(wholeBytes.size(), 100000u) << "cannot read " << ZARNO_WHOLE_FONT;
    const auto embedded = LoadResourceData("DEJAVUSANS", TResourceType::RCData);
    ASSERT_LT(embedded.size(), wholeBytes.size() / 4) << "the embedded typeface is not the cut-down one";
    TFontFace whole(wholeBytes);
    TFontFace subset(embedded);
    // The messages' height at every density factor, small sizes, and em heights.
    for (int height : {24, 48, 72, 96, 8, 11, 13, 16, -11, -13, -24, -40}) {
        SCOPED_TRACE("height " + std::to_string(height));
        EXPECT_EQ(subset.Ascent(height), whole.Ascent(height));
        EXPECT_EQ(subset.CellHeight(height), whole.CellHeight(height));
        for (int byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE("byte " + std::to_string(byte));
            const TGlyph& a = subset.GlyphOfByte(static_cast<unsigned char>(byte), height);
            const TGlyph& b = whole.GlyphOfByte(static_cast<unsigned char>(byte), height);
            ASSERT_EQ(a.Advance, b.Advance);
            ASSERT_EQ(a.Width, b.Width);
            ASSERT_EQ(a.Height, b.Height);
            ASSERT_EQ(a.OffsetX, b.OffsetX);
            ASSERT_EQ(a.OffsetY, b.OffsetY);
            ASSERT_EQ(a.Coverage, b.Coverage);
        }
    }
    // A character outside the code page draws as '?' in both.
    EXPECT_EQ(subset.Glyph(U'\u4E2D', 24).Coverage, whole.Glyph(U'?', 24).Coverage);
}

} // namespace
