// A small strict reader of uncompressed 24-bit BMP pictures and one-image ICO icons.
//
// Written by hand rather than with stb_image: the pictures are decoded once and
// then copied, and a reader that names what is wrong with a malformed picture
// is as short as the glue around a general decoder.
#pragma once

#include "platform/raster/Pixels.h"

#include <cstdint>
#include <span>
#include <string_view>

// Decodes a BMP file ("BM" file header) or a bare DIB (as a Windows BITMAP
// resource holds it). Only 24-bit BI_RGB pictures are accepted. A malformed
// picture is an EInvalidGraphic error whose text names `what` and the fault.
TPixels DecodeBmp(std::span<const std::uint8_t> data, std::string_view what);
// Checks everything DecodeBmp checks, reading no pixel: the picture's size.
// DecodeBmp of the same bytes then cannot fail.
struct TBmpSize {
    int Width = 0;
    int Height = 0;
};
TBmpSize InspectBmp(std::span<const std::uint8_t> data, std::string_view what);

// Decodes the single 24-bit image of an ICO file into opaque pixels; `mask`
// receives 1 where the AND mask makes a pixel transparent.
TPixels DecodeIco(std::span<const std::uint8_t> data, std::string_view what, TPixels* mask = nullptr);
