// The program's texts are 8-bit Windows-1250 bytes; these helpers decode them.
#pragma once

#include <string>
#include <string_view>

// The Unicode code point of one Windows-1250 byte (0xFFFD for the five unassigned bytes).
char32_t Cp1250ToCodePoint(unsigned char byte);

std::u32string Cp1250ToUtf32(std::string_view text);
std::string Cp1250ToUtf8(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
