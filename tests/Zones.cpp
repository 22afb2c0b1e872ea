// Reading the click zones from the window definition.
#include "Zones.h"

#include "platform/raster/Bmp.h"
#include "platform/toolkit/DefinitionText.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

#ifndef ZARNO_SOURCE_DIR
#error "ZARNO_SOURCE_DIR must name the source tree"
#endif

namespace {

// Turns the window definition into a list of rectangles and picks click points from it. The
// constructor parses the text, keeps the image components in their order and takes the size of
// AutoSize images from their BMP files. The lookups then work on that list, where a later entry
// lies above an earlier one. Unreadable files, unknown names and zones without a usable point end
// in a runtime error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The result points into the object's own properties, so it must not outlive the object.
const TDefValue* Find(const TDefObject& object, std::string_view name)
{
    for (const TDefProperty& p : object.Properties)
        if (p.Name == name)
            return &p.Value;
    return nullptr;
}

// A property that is missing or not an integer counts as 0.
int Integer(const TDefObject& object, std::string_view name)
{
    const TDefValue* v = Find(object, name);
    return v && v->Kind == TDefValue::TKind::Integer ? int(v->Integer) : 0;
}

} // namespace

const TZones& TZones::Window()
{
    // Built on the first call; if reading or parsing throws, the next call tries again.
    static const TZones zones(ReadFile(std::string(ZARNO_SOURCE_DIR) + "/resources/Unit1.form"),
                              std::string(ZARNO_SOURCE_DIR) + "/resources");
    return zones;
}

TZones::TZones(std::string_view text, const std::string& resources)
{
    const TDefObject form = ParseFormDefinition(text, "Unit1.form");
    ClientWidth = Integer(form, "ClientWidth");
    ClientHeight = Integer(form, "ClientHeight");
    for (const TDefObject& child : form.Children) {
        if (child.ClassName != "TImage")
            continue;
        TZone zone{child.Name, Integer(child, "Left"), Integer(child, "Top"), Integer(child, "Width"),
                   Integer(child, "Height"), {}};
        // Without a handler the name stays empty, and Inside then does not treat the image as an
        // obstacle.
        if (const TDefValue* handler = Find(child, "OnClick"))
            zone.OnClick = handler->Text;
        // An AutoSize image takes the size of its picture, a BMP named after its resource.
        const TDefValue* autoSize = Find(child, "AutoSize");
        const TDefValue* picture = Find(child, "Picture");
        if (autoSize && autoSize->Text == "True" && picture) {
            std::string file;
            // The cast keeps bytes above 127 from reaching tolower as negative values, for which
            // it is undefined.
            for (char c : picture->Text)
                file += char(std::tolower(static_cast<unsigned char>(c)));
            const std::string bytes = ReadFile(resources + "/" + file + ".bmp");
            const TPixels pixels = DecodeBmp(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), file);
            zone.Width = pixels.Width();
            zone.Height = pixels.Height();
        }
        zones_.push_back(zone);
    }
}

const TZone& TZones::operator[](std::string_view name) const
{
    for (const TZone& z : zones_)
        if (z.Name == name)
            return z;
    throw std::runtime_error("the window definition has no image " + std::string(name));
}

const TZone* TZones::At(int x, int y) const
{
    // Searches from the back, so the topmost image wins, whether it has a click handler or not.
    for (auto z = zones_.rbegin(); z != zones_.rend(); ++z)
        if (z->Contains(x, y))
            return &*z;
    return nullptr;
}

TClientPoint TZones::Overlap(std::string_view upper, std::string_view lower) const
{
    const TZone &a = (*this)[upper], &b = (*this)[lower];
    // Both edges are inclusive: columns 10 to 19 and 15 to 30 share 15 to 19, with 17 as the
    // centre. A single shared column still counts as an overlap.
    const int x0 = std::max(a.Left, b.Left), x1 = std::min(a.Right(), b.Right());
    const int y0 = std::max(a.Top, b.Top), y1 = std::min(a.Bottom(), b.Bottom());
    if (x0 > x1 || y0 > y1)
        throw std::runtime_error("the zones " + a.Name + " and " + b.Name + " do not overlap");
    return {(x0 + x1) / 2, (y0 + y1) / 2};
}

TClientPoint TZones::Inside(std::string_view name) const
{
    const TZone& zone = (*this)[name];
    const int cx = zone.Left + zone.Width / 2, cy = zone.Top + zone.Height / 2;
    TClientPoint best;
    long bestDistance = std::numeric_limits<long>::max();
    // Tries every pixel of the zone and keeps the clear one with the smallest squared distance to
    // the centre. On a tie the first in row order stays, which makes the point the same on each
    // run.
    for (int y = zone.Top; y <= zone.Bottom(); ++y)
        for (int x = zone.Left; x <= zone.Right(); ++x) {
            const long d = long(x - cx) * (x - cx) + long(y - cy) * (y - cy);
            // Points that are no nearer are dropped before the costlier check against the other
            // zones.
            if (d >= bestDistance)
                continue;
            bool clear = true;
            for (const TZone& other : zones_)
                clear = clear && (&other == &zone || other.OnClick.empty() || !other.Contains(x, y));
            if (clear) {
                best = {x, y};
                bestDistance = d;
            }
        }
    // The distance still at its starting value means that no pixel passed, so `best` holds no real
    // point.
    if (bestDistance == std::numeric_limits<long>::max())
        throw std::runtime_error("the zone " + zone.Name + " lies wholly under other zones");
    return best;
}
