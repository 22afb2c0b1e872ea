// Where a window centred on the desktop goes: plain arithmetic that a backend
// feeds with what its window system reports, kept apart so that it can be
// tested on its own.
#pragma once

#include <algorithm>

// A rectangle in the window system's screen coordinates.
struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

struct TScreenPoint {
    int X = 0;
    int Y = 0;
};

// The top-left corner of a window of the given outer size centred on the
// desktop whose bounds are `desktop`: all screens together, so its corner lies
// at negative coordinates when a screen stands left of or above the main one.
// A window larger than the desktop keeps to the desktop's top or left edge.
inline TScreenPoint CentredOnDesktop(const TScreenRect& desktop, int width, int height)
{
    return {desktop.Left + std::max(0, (desktop.Width - width) / 2),
            desktop.Top + std::max(0, (desktop.Height - height) / 2)};
}
