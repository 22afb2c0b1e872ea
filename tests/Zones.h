// The window's components where its definition, resources/Unit1.form, puts
// them: the tests and benchmarks click the zones at the points given here, so
// that a change of the layout is made in the definition alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TClientPoint {
    int X = 0;
    int Y = 0;
};

// An image component of the main window: a click zone when it has a click handler.
struct TZone {
    std::string Name;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string OnClick; // the handler's name, empty for none

    bool Contains(int x, int y) const { return x >= Left && y >= Top && x < Left + Width && y < Top + Height; }
    int Right() const { return Left + Width - 1; } // the last column inside
    int Bottom() const { return Top + Height - 1; } // the last row inside
};

class TZones {
public:
    // The game's own window definition, read once from the source tree.
    static const TZones& Window();
    // A definition's text; `resources` is the folder of the pictures an AutoSize image takes its size from.
    TZones(std::string_view text, const std::string& resources);

    // The image components in creation order; later ones lie above earlier ones.
    const std::vector<TZone>& All() const { return zones_; }
    // The component of that name; an error when there is none.
    const TZone& operator[](std::string_view name) const;
    // The topmost component at a client point, which a click there reaches, or nullptr.
    const TZone* At(int x, int y) const;
    // The point of the zone that lies in no other click zone, the nearest such to its
    // centre; an error when the zone has none.
    TClientPoint Inside(std::string_view name) const;
    // The centre of the part of zone `upper` that lies over zone `lower`; an error when they do not overlap.
    TClientPoint Overlap(std::string_view upper, std::string_view lower) const;

    int ClientWidth = 0;
    int ClientHeight = 0;

private:
    std::vector<TZone> zones_;
};

// A point inside the named zone of the game's window, clear of every other zone.
inline TClientPoint ZonePoint(std::string_view name)
{
    return TZones::Window().Inside(name);
}
