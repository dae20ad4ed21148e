/*
 * Integer and float rules for presenting, free of GL and the clock: fitting the picture in the
 * window, choosing whole scale factors for the back buffer and for a new window, and judging from
 * swap timings whether Present must pace itself.
 */
#include "platform/gl_present_rules.h"

#include <algorithm>

namespace {

// No display refreshes faster than every 5 ms.
constexpr float fastestRefreshMs = 5.0f;

} // namespace

PictureArea fitPicture(int windowWidth, int windowHeight, int backWidth, int backHeight)
{
    PictureArea area{};
    area.width = windowWidth;
    // Integer division truncates. E.g. a 1920x1080 window and a 640x480 picture try 1920x1440,
    // which is too tall, so the area becomes 1440x1080 at x 240, y 0; whole is false because 1440
    // % 640 is 160.
    area.height = windowWidth * backHeight / backWidth;
    if (area.height > windowHeight) {
        area.height = windowHeight;
        area.width = windowHeight * backWidth / backHeight;
    }
    area.x = (windowWidth - area.width) / 2;
    area.y = (windowHeight - area.height) / 2;
    area.whole = area.width % backWidth == 0 && area.height % backHeight == 0;
    return area;
}

int backBufferScale(int windowWidth, int windowHeight, int baseWidth, int baseHeight)
{
    if (baseWidth <= 0 || baseHeight <= 0)
        return 1;
    return std::max(1, std::min(windowWidth / baseWidth, windowHeight / baseHeight));
}

int windowScale(int desktopWidth, int desktopHeight, int baseWidth, int baseHeight)
{
    if (baseWidth <= 0 || baseHeight <= 0)
        return 1;
    // k fits when k * base <= 0.9 * desktop, in whole numbers.
    return std::max(1, std::min(desktopWidth * 9 / (baseWidth * 10), desktopHeight * 9 / (baseHeight * 10)));
}

bool watchSwap(SwapWatch& watch, float msSincePrevious, bool& needsPacing)
{
    // The first call stores nothing. Calls 2 to 32 fill intervals 0 to 30, and the 32nd call
    // returns the verdict taken from the median, element 15.
    if (watch.swaps > 0 && watch.swaps <= swapSamples)
        watch.intervals[watch.swaps - 1] = msSincePrevious;
    if (++watch.swaps <= swapSamples)
        return false;
    float* middle = watch.intervals + swapSamples / 2;
    std::nth_element(watch.intervals, middle, watch.intervals + swapSamples);
    needsPacing = *middle < fastestRefreshMs;
    return true;
}
