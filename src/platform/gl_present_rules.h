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
