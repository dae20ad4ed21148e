// Where Present puts the picture and when it paces the frames itself.
#include <gtest/gtest.h>

#include "platform/gl_present_rules.h"

TEST(GlPresentRules, PictureKeepsItsAspectCentredInTheWindow)
{
    struct {
        int windowWidth, windowHeight, backWidth, backHeight;
        PictureArea expected;
    } const cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480, true}},
        {1280, 960, 640, 480, {0, 0, 1280, 960, true}},      // twice over: pixels stay sharp
        {1920, 1080, 640, 480, {240, 0, 1440, 1080, false}}, // wide display: bars left and right
        {1024, 768, 640, 480, {0, 0, 1024, 768, false}},     // 1.6 times: smoothed
        {800, 1000, 640, 480, {0, 200, 800, 600, false}},    // tall window: bars top and bottom
        {640, 480, 80, 60, {0, 0, 640, 480, true}},          // the small back buffer, eight times over
        {650, 480, 80, 60, {5, 0, 640, 480, true}},
        {0, 0, 640, 480, {0, 0, 0, 0, true}}, // a window with no area draws nothing
    };
    for (const auto& c : cases) {
        PictureArea a = fitPicture(c.windowWidth, c.windowHeight, c.backWidth, c.backHeight);
        EXPECT_EQ(c.expected.x, a.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(c.expected.y, a.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(c.expected.width, a.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(c.expected.height, a.height) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(c.expected.whole, a.whole) << c.windowWidth << "x" << c.windowHeight;
    }
}

TEST(GlPresentRules, BackBufferGrowsByWholeFactorsThatFitTheWindow)
{
    struct {
        int windowWidth, windowHeight, scale;
    } const cases[] = {
        {640, 480, 1},   {1024, 768, 1},  {1279, 960, 1},
        {1280, 960, 2},  {1920, 1080, 2},                 // drawn at 1280x960, then scaled by 1.125 to 1440x1080
        {2560, 1440, 3}, {3840, 2160, 4}, {1920, 500, 1}, // a wide, low window: the height decides
        {320, 240, 1},                                    // smaller than the picture: drawn at 640x480, scaled down
        {0, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scale, backBufferScale(c.windowWidth, c.windowHeight, 640, 480))
            << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(1, backBufferScale(1920, 1080, 0, 0)) << "no base size";
}

TEST(GlPresentRules, NewWindowsAreAWholeFactorThatFitsTheDesktopComfortably)
{
    struct {
        int desktopWidth, desktopHeight, scale;
    } const cases[] = {
        {800, 600, 1},   {1024, 768, 1},  {1280, 960, 1}, // 1280x960 would leave no room for a frame
        {1280, 1024, 1}, {1920, 1080, 2}, {1920, 1200, 2}, {2560, 1440, 2}, {3840, 2160, 4}, {640, 480, 1}, {0, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scale, windowScale(c.desktopWidth, c.desktopHeight, 640, 480))
            << c.desktopWidth << "x" << c.desktopHeight;
}

namespace {

// Feeds swaps with intervals from interval(i) for swap i until the watch
// decides; returns the number of swaps it took and the verdict.
template <typename Interval>
std::pair<int, bool> watchUntilDecided(Interval interval)
{
    SwapWatch watch;
    bool needsPacing = false;
    for (int swap = 0; swap < 1000; ++swap)
        if (watchSwap(watch, interval(swap), needsPacing))
            return {swap + 1, needsPacing};
    return {-1, false};
}

} // namespace

TEST(GlPresentRules, SwapsThatDoNotWaitForTheDisplayCallForPacing)
{
    struct {
        const char* what;
        float (*interval)(int swap);
        bool needsPacing;
    } const cases[] = {
        {"a 60 Hz display", [](int) { return 16.7f; }, false},
        {"a 144 Hz display", [](int) { return 6.9f; }, false},
        {"no display to wait for", [](int) { return 0.4f; }, true},
        // Start-up makes the first frames slow on any display.
        {"no display, slow first frames", [](int swap) { return swap < 10 ? 40.0f : 0.5f; }, true},
        {"a display, a few quick swaps", [](int swap) { return swap % 4 == 0 ? 0.5f : 16.7f; }, false},
    };
    for (const auto& c : cases) {
        auto [swaps, needsPacing] = watchUntilDecided(c.interval);
        // The first swap has no interval before it.
        EXPECT_EQ(swapSamples + 1, swaps) << c.what;
        EXPECT_EQ(c.needsPacing, needsPacing) << c.what;
    }
}

TEST(GlPresentRules, TheFirstSwapsIntervalIsNotCounted)
{
    // Before the first swap there is no previous one: whatever comes with it
    // (the time since the clock's epoch) is no sample.
    SwapWatch watch;
    bool needsPacing = false;
    EXPECT_FALSE(watchSwap(watch, 1e9f, needsPacing));
    for (int swap = 1; swap < swapSamples; ++swap)
        EXPECT_FALSE(watchSwap(watch, 16.7f, needsPacing));
    EXPECT_TRUE(watchSwap(watch, 16.7f, needsPacing));
    for (float interval : watch.intervals)
        EXPECT_EQ(16.7f, interval);
    EXPECT_FALSE(needsPacing);
}
