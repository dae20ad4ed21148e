// The arithmetic of presenting, apart from GL and the clock: where the back
// buffer's picture goes in the window, and whether swapping waits for the
// display or Present has to pace the frames itself.
#pragma once

// The picture's place in the window, in window pixels from the lower left.
struct PictureArea {
    int x, y, width, height;
    bool whole; // scaled by a whole number on both axes: nearest sampling keeps every pixel the same size
};

// The largest rectangle of the back buffer's aspect that fits the window,
// centred; the rest of the window stays black.
PictureArea fitPicture(int windowWidth, int windowHeight, int backWidth, int backHeight);

// The whole factor the back buffer's base size (640x480) is drawn at in a
// window of this size: the largest at which it still fits, at least 1. The
// picture is then drawn with every pixel sharp and only the remainder scaled.
int backBufferScale(int windowWidth, int windowHeight, int baseWidth, int baseHeight);

// The whole factor of the base size for a new window on a desktop whose
// usable area is this size: the largest at which the window takes at most
// nine tenths of it each way, leaving room for its frame and the desktop's
// panels; at least 1.
int windowScale(int desktopWidth, int desktopHeight, int baseWidth, int baseHeight);

// How many intervals between the first swaps decide whether swapping waits.
constexpr int swapSamples = 31;

struct SwapWatch {
    int swaps = 0;
    float intervals[swapSamples] = {}; // ms between the first swaps
};

// Notes one swap made msSincePrevious after the one before (not looked at on
// the first swap). Once swapSamples intervals are in, returns true and sets
// needsPacing: swaps that follow each other far faster than any display
// refreshes do not wait for one. The median leaves out the slow first frames.
bool watchSwap(SwapWatch& watch, float msSincePrevious, bool& needsPacing);
