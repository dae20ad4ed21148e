#pragma once
// A WAV file written as it is rendered: 16-bit stereo PCM appended block by block through one buffer, the
// header written first and its two sizes set when the file is finished. Memory stays the same whatever the
// length of the file.
#include <cstdint>
#include <cstdio>

struct WavWriter {
    std::FILE* file = nullptr;
    int64_t frames = 0;       // frames appended so far
    int64_t headerFrames = 0; // the length the header gives
    bool failed = false;      // a write went wrong; finishWav reports it
};

// Creates path and writes a header for frames frames at rate frames per second (0 when the length is not yet
// known: finishWav sets it). False when the file cannot be created.
bool openWav(WavWriter& writer, const char* path, int32_t rate, int64_t frames);
// Appends frames stereo frames (left, right) of samples.
void appendWav(WavWriter& writer, const int16_t* samples, int32_t frames);
// Sets the header's sizes to the frames appended and closes the file. False when anything failed.
bool finishWav(WavWriter& writer);

// The largest number of frames a WAV file's 32-bit sizes can count.
constexpr int64_t wavFrameLimit = (0xFFFFFFFFll - 36) / 4;
