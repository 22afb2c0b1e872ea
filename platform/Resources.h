// Named resources carried inside the program: pictures, the icon, the window definition, the font.
//
// Names are looked up without regard to case. On Windows they are the module's
// own resources; elsewhere the build embeds a resource set with a name table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// A picture's pixels (platform/raster/Pixels.h), which a resource step that
// holds its pictures decoded hands over.
class TPixels;

enum class TResourceType {
    Bitmap, // a BMP file, or on Windows a BITMAP resource (a DIB without the file header)
    Icon,   // an ICO file with one image (Windows: the ICON group, read natively)
    RCData, // raw bytes: window definitions, the font, the restart picture
};

// Defined by the resource step of the build; empty when there is no such resource.
std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view name, TResourceType type);

// A picture resource that the resource step holds decoded already (the
// page's pictures, decoded by the browser): its raster, handed over whole,
// and the resource step holds it no more (it is found again once it comes
// again). None where it holds the file alone (FindResourceData), or nothing.
std::optional<TPixels> TakeResourcePixels(std::string_view name);
// Whether the resource step holds that picture decoded now, without taking it.
bool HasResourcePixels(std::string_view name);

// The width and height of a picture resource whose file the resource step
// does not hold yet but will hand over before the picture is drawn (the
// page's pictures drawn at 1, fetched only where they are drawn); none
// where it holds the file, or knows nothing of it.
std::optional<std::pair<int, int>> FindPictureSize(std::string_view name);

// As FindResourceData, but a missing resource is an error naming it.
std::span<const std::uint8_t> LoadResourceData(std::string_view name, TResourceType type);

// Says that a resource's bytes will not be read again soon (a picture once
// decoded): the resource step may give back the memory they occupy. They stay
// valid and readable.
void ForgetResourceData(std::span<const std::uint8_t> data);

// Case-insensitive comparison of ASCII resource names.
bool SameResourceName(std::string_view a, std::string_view b);
// The name with its ASCII letters upper-cased: the key a resource name is known by.
std::string UpperCaseName(std::string_view name);
