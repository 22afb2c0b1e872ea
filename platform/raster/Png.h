// PNG pictures, decoded with stb_image: the pictures painted for dense screens.
#pragma once

#include "platform/raster/Bmp.h"
#include "platform/raster/Pixels.h"

#include <cstdint>
#include <span>
#include <string_view>

// Decodes a PNG file into opaque pixels; `alpha`, where asked for, receives
// each pixel's opacity (0 to 255; 255 throughout for a picture without alpha).
// A malformed picture is an EInvalidGraphic error whose text names `what` and
// the fault. Given a size, a picture of any other size is refused from its
// header alone, before anything is decoded.
TPixels DecodePng(std::span<const std::uint8_t> data, std::string_view what, int width = 0, int height = 0,
                  TPixels* alpha = nullptr);

// A picture decoded elsewhere (by a browser) that must be `width` x `height`
// pixels: any other size is the EInvalidGraphic error DecodePng gives it.
void CheckPictureSize(const TPixels& pixels, std::string_view what, int width, int height);

// Decodes a picture file: a PNG by its signature, else a BMP (DecodeBmp). The
// page's build carries its pictures as PNG, the others as the BMPs they are.
// Their size is theirs to say (a form's picture sizes its control), so none
// is asked for.
TPixels DecodePicture(std::span<const std::uint8_t> data, std::string_view what);

// The size of a picture file, PNG or BMP as DecodePicture tells them apart,
// read from its header and checked as decoding checks it, no pixel read.
TBmpSize InspectPicture(std::span<const std::uint8_t> data, std::string_view what);
