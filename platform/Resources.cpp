// Resource look-up helpers common to every resource step.
#include "platform/Resources.h"

#include "platform/System.h"

#include <string>

namespace {

// Folds only ASCII letters, whatever the locale, and leaves other bytes alone; comparison and key
// building both rest on this, so two names match exactly when their keys are equal.
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

std::string UpperCaseName(std::string_view name)
{
    std::string up(name);
    for (char& c : up)
        c = AsciiUpper(c);
    return up;
}

bool SameResourceName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

std::span<const std::uint8_t> LoadResourceData(std::string_view name, TResourceType type)
{
    // The test is on the optional, so a resource of zero bytes still counts as found.
    if (auto data = FindResourceData(name, type))
        return *data;
    throw EResNotFound("Resource " + std::string(name) + " not found");
}
