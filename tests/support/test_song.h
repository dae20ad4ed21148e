#pragma once
// Songs built directly as records for player tests: patterns of empty cells,
// instruments of one sample each, everything owned by the TestSong. The song's
// tickCallback is playerTick.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "music/music.h"

struct TestSong {
    Song song{};
    std::deque<std::vector<PatternCell>> cells;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments; // contiguous, as the song reads them
    std::deque<Sample> samples;
    std::deque<std::vector<int16_t>> data;
};

// channels channels, one pattern per entry of rows (played in that order),
// linear frequencies, speed 6, 125 BPM.
void buildSong(TestSong& t, int channels, const std::vector<int>& rows);

PatternCell& cellAt(TestSong& t, int pattern, int row, int channel);

// Adds an instrument whose notes all play one forward-looped sample of length
// frames (value 1000 everywhere) with the given default volume; returns its
// 1-based number as a cell would name it.
int addInstrument(TestSong& t, int length = 1000, uint8_t volume = 64, int8_t relativeNote = 0, int8_t finetune = 0);

// Runs ticks as the block renderer would, without mixing: tick count ticks.
void runTicks(Song& song, int count);
