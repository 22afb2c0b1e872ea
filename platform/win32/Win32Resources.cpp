// Resource look-up in the program's own module: the resources that Zarno.rc compiled in.
//
// FindResource compares string names without regard to case by itself (the
// resource compiler stores them in upper case), so "pozadie" finds POZADIE.
// An icon is found as its ICON group; the backend loads the icon natively, so
// the bytes returned for it are the group directory, not an ICO file.
#include "platform/Resources.h"

#include <windows.h>

#include <string>

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view name, TResourceType type)
{
    // "#123" would ask for a numbered resource; the program names all of its own.
    if (name.empty() || name.front() == '#' || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    LPCSTR kind = nullptr;
    switch (type) {
    case TResourceType::Bitmap: kind = MAKEINTRESOURCEA(2); break;  // RT_BITMAP
    case TResourceType::Icon: kind = MAKEINTRESOURCEA(14); break;   // RT_GROUP_ICON
    case TResourceType::RCData: kind = MAKEINTRESOURCEA(10); break; // RT_RCDATA
    }
    if (!kind)
        return std::nullopt;
    HMODULE module = GetModuleHandleA(nullptr);
    const std::string key(name);
    HRSRC info = FindResourceA(module, key.c_str(), kind);
    if (!info)
        return std::nullopt;
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (!data)
        return std::nullopt;
    // Resources stay mapped with the module for the whole run.
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), SizeofResource(module, info));
}

void ForgetResourceData(std::span<const std::uint8_t>)
{
    // Module resources are paged by the system as it sees fit.
}
