/*
 * Builds Song records by hand for player tests and keeps their storage in a TestSong. buildSong
 * resets the song, so it comes first. addInstrument then appends samples and instruments, and
 * cellAt edits pattern cells in place. runTicks advances the player.
 */
#include "support/test_song.h"

#include "music/music.h"

void buildSong(TestSong& t, int channels, const std::vector<int>& rows)
{
    t.song = Song{};
    t.song.channelCount = int16_t(channels);
    t.song.songLength = int16_t(rows.size());
    t.song.songFlags = SongLinearFrequencies;
    t.song.defaultSpeed = 6;
    t.song.defaultBpm = 125;
    t.song.initialGlobalVolume = 64;
    t.song.tickCallback = playerTick;
    t.patterns.clear();
    t.cells.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        // One vector per pattern, rows times channels long. The deque never relocates earlier
        // vectors, and their buffers stay put, so the pointers stored in patterns remain valid.
        t.cells.emplace_back(size_t(rows[i] * channels), PatternCell{});
        t.patterns.push_back(Pattern{rows[i], t.cells.back().data()});
        t.song.orderTable[i] = uint8_t(i);
    }
    t.song.patterns = t.patterns.data();
    t.song.patternCount = int32_t(rows.size());
    t.song.referencedPatternCount = int32_t(rows.size());
}

PatternCell& cellAt(TestSong& t, int pattern, int row, int channel)
{
    // Cells are row-major: with 4 channels, row 2 channel 1 is cell 9.
    return t.cells[size_t(pattern)][size_t(row * t.song.channelCount + channel)];
}

int addInstrument(TestSong& t, int length, uint8_t volume, int8_t relativeNote, int8_t finetune)
{
    // Holds 8 frames more than length, all with the value 1000.
    t.data.emplace_back(size_t(length + 8), int16_t(1000));
    Sample& s = t.samples.emplace_back();
    s.data = t.data.back().data();
    s.length = length;
    s.loopStart = 0;
    s.loopLength = length;
    s.loopType = LoopForward;
    s.volume = volume;
    s.finetune = finetune;
    s.relativeNote = relativeNote;
    s.panning = 128;
    s.bits = 16;
    Instrument& instrument = t.instruments.emplace_back();
    instrument = Instrument{};
    instrument.sampleCount = 1;
    instrument.samples[0] = &s;
    for (int i = 1; i < maxSamplesPerInstrument; ++i)
        instrument.samples[i] = &emptySample;
    // Re-pointed after every addition because instruments may reallocate, while the samples deque
    // keeps earlier &s valid. The first instrument added returns 1.
    t.song.instruments = t.instruments.data();
    t.song.instrumentCount = int16_t(t.instruments.size());
    return int(t.instruments.size());
}

void runTicks(Song& song, int count)
{
    for (int i = 0; i < count; ++i)
        song.tickCallback(&song);
}
