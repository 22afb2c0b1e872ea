// The program's texts are 8-bit Windows-1250 bytes; these helpers decode
// them, and turn a text written as it reads into them when the program is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The code points of the bytes 0x80-0xFF (0xFFFD for the five unassigned);
// bytes below 0x80 are ASCII. The table is written out here because neither
// the Windows toolchain nor a static build can count on iconv having the code page.
inline constexpr char16_t kCp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164,
    0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0161, 0x203A,
    0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139,
    0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD,
    0x0163, 0x02D9,
};

// A text as it reads, UTF-8 in the source, as the Windows-1250 bytes the
// program uses, made by the compiler:
//
//   Cp1250<"Ťah späť. ">   // a const char* to "\x8D" "ah sp\xE4\x9D. "
//
// A character that the code page lacks, or a text that is no UTF-8, does not compile.
template <std::size_t N>
struct TUtf8Text {
    char Text[N];
    consteval TUtf8Text(const char (&text)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            Text[i] = text[i];
    }
};

namespace cp1250_detail {

// The next code point of `text` from `at`, which it moves past it.
template <std::size_t N>
consteval char32_t NextCodePoint(const TUtf8Text<N>& text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text.Text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80)
        return lead;
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0)
        throw "not UTF-8: a continuation byte without its lead";
    char32_t c = lead & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        if (at >= N - 1 || (byte(at) & 0xC0) != 0x80)
            throw "not UTF-8: a character cut short";
        c = (c << 6) | (byte(at++) & 0x3F);
    }
    return c;
}

consteval char ByteOf(char32_t c)
{
    if (c < 0x80)
        return char(c);
    for (std::size_t i = 0; i < 128; ++i)
        if (kCp1250High[i] == c && c != 0xFFFD)
            return char(0x80 + i);
    throw "a character that Windows-1250 does not have";
}

// The bytes, with a terminating zero and zeros after it (never more than the UTF-8).
template <TUtf8Text S, std::size_t N>
consteval std::array<char, N> Convert()
{
    std::array<char, N> out{};
    std::size_t at = 0, n = 0;
    while (at < N - 1)
        out[n++] = ByteOf(NextCodePoint(S, at));
    return out;
}

template <TUtf8Text S>
inline constexpr auto kBytes = Convert<S, sizeof(S.Text)>();

} // namespace cp1250_detail

template <TUtf8Text S>
inline constexpr const char* Cp1250 = cp1250_detail::kBytes<S>.data();

// The Unicode code point of one Windows-1250 byte (0xFFFD for the five unassigned bytes).
char32_t Cp1250ToCodePoint(unsigned char byte);

std::u32string Cp1250ToUtf32(std::string_view text);
std::string Cp1250ToUtf8(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
