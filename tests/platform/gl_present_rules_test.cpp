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
        {0, 0, 640, 480, {0, 0, 0, 0, true}},                // a window with no area draws nothing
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
