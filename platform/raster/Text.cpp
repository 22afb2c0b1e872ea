// Windows-1250 decoding (the table is in Text.h).
#include "platform/raster/Text.h"

// Converts Windows-1250 text to UTF-8 by way of code points, one for each byte. Bytes below 0x80
// are ASCII and stand for themselves; the rest are looked up in a table that starts at byte 0x80.
char32_t Cp1250ToCodePoint(unsigned char byte)
{
    return byte < 0x80 ? char32_t(byte) : char32_t(kCp1250High[byte - 0x80]);
}

std::u32string Cp1250ToUtf32(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(Cp1250ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+010D gives 0xC0 | 4 = 0xC4, then 0x80 | 0x0D = 0x8D.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Cp1250ToUtf8(std::string_view text)
{
    return Utf32ToUtf8(Cp1250ToUtf32(text));
}
