// The factor rule: how many screen pixels a client pixel takes at a screen's density.
#include "platform/Backend.h"

#include <climits>
#include <cmath>

int DensityFactor(const TScreenDensity& density, int clientWidth, int clientHeight)
{
    // The nearest whole number to dpi / 96 with a half rounding down, ceil(dpi / 96 - 1/2),
    // taken of the density with its fraction: 144 dpi is 1, 144.4 is 2. Whole
    // densities give whole halves exactly, so a half is never lost to rounding.
    const double above = std::ceil((2 * density.DotsPerInch - 96) / 192);
    // No density (not a number, none, negative) is 1; one beyond any screen's stays within an int.
    int factor = !(above > 1) ? 1 : above < INT_MAX / 192 ? int(above) : INT_MAX / 192;
    const auto fits = [&](int s) {
        return (density.WorkWidth <= 0 || std::int64_t(s) * clientWidth + density.FrameWidth <= density.WorkWidth) &&
               (density.WorkHeight <= 0 || std::int64_t(s) * clientHeight + density.FrameHeight <= density.WorkHeight);
    };
    while (factor > 1 && !fits(factor))
        --factor;
    return factor;
}
