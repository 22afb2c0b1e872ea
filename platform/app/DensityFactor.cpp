// The factor rule: how many screen pixels a client pixel takes at a screen's density.
#include "platform/Backend.h"

int DensityFactor(const TScreenDensity& density, int clientWidth, int clientHeight)
{
    // The nearest whole number to dpi / 96 with a half rounding down: ceil(dpi / 96 - 1/2).
    const int twice = 2 * density.DotsPerInch - 96;
    int factor = twice > 0 ? (twice + 191) / 192 : 1;
    const auto fits = [&](int s) {
        return (density.WorkWidth <= 0 || std::int64_t(s) * clientWidth + density.FrameWidth <= density.WorkWidth) &&
               (density.WorkHeight <= 0 || std::int64_t(s) * clientHeight + density.FrameHeight <= density.WorkHeight);
    };
    while (factor > 1 && !fits(factor))
        --factor;
    return factor;
}
