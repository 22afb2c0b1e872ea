// PNG pictures, decoded with stb_image: the pictures painted for dense screens.
#pragma once

#include "platform/Pixels.h"

#include <cstdint>
#include <span>
#include <string_view>

// Decodes a PNG file into opaque pixels (any alpha is dropped). A malformed
// picture is an EInvalidGraphic error whose text names `what` and the fault.
// Given a size, a picture of any other size is refused from its header alone,
// before anything is decoded.
TPixels DecodePng(std::span<const std::uint8_t> data, std::string_view what, int width = 0, int height = 0);
