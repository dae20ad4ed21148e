/*
 * Builds a two-channel XM module in memory, loads it with loadSongFromMemory and plays it through
 * a MusicStream on a SoftwareSoundDevice. Starting the song must set the output rate and tick
 * length, run the mix thread and, through the pre-fill, already have put samples on both voices.
 * Closing the stream must join the thread and clear its accumulator, song and buffer before
 * freeSong releases the song.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio.h"
#include "music/music.h"
#include "support/xm_writer.h"

namespace {

// Two channels, one 16-bit sample with a bidirectional loop, a few notes.
std::vector<uint8_t> smallModule()
{
    XmSong file;
    file.channels = 2;
    XmPattern pattern;
    pattern.rows = 8;
    pattern.cells.resize(16);
    // Cells are indexed row * 2 + channel, so cells 5 and 8 are row 2 on channel 1 and row 4 on
    // channel 0.
    pattern.cells[0] = XmCell{49, 1, 0, 0, 0};
    pattern.cells[5] = XmCell{56, 1, 0x30, 0x08, 0x40};
    pattern.cells[8] = XmCell{61, 1, 0, 0x04, 0x46};
    file.patterns.push_back(pattern);
    XmInstrument instrument;
    XmSample sample;
    std::vector<int16_t> frames(400);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(std::lround(8000 * std::sin(double(i) * 0.157)));
    sample.data = deltaEncode16(frames);
    // Lengths and loop points are in bytes: 400 16-bit frames fill 800 bytes, and the loop covers
    // bytes 200 to 800.
    sample.length = 800;
    sample.loopStart = 200;
    sample.loopLength = 600;
    sample.type = 0x12; // 16-bit, bidirectional loop
    instrument.samples.push_back(sample);
    file.instruments.push_back(instrument);
    return writeXm(file);
}

TEST(SongPlayback, LoadedSongTicksThroughThePlayerUntilTheStreamStops)
{
    const std::vector<uint8_t> bytes = smallModule();
    const char* reason = nullptr;
    Song* song = loadSongFromMemory(bytes.data(), bytes.size(), &reason);
    ASSERT_NE(song, nullptr) << reason;
    EXPECT_EQ(song->tickCallback, &playerTick);

    SoftwareSoundDevice device;
    MusicStream stream;
    ASSERT_TRUE(openMusicStream(stream, 44100, &device));
    ASSERT_TRUE(startSong(stream, song, 0));
    EXPECT_TRUE(stream.mixThread.joinable());
    EXPECT_EQ(song->outputRate, 44100);
    EXPECT_EQ(song->samplesPerTick, 882);
    // The pre-fill played the first notes.
    EXPECT_EQ(mixVoices[0].sample, song->instruments[0].samples[0]);
    EXPECT_NE(mixVoices[1].sample, nullptr);

    closeMusicStream(stream);
    EXPECT_FALSE(stream.mixThread.joinable());
    EXPECT_EQ(stream.accumulator, nullptr);
    EXPECT_EQ(stream.song, nullptr);
    EXPECT_EQ(stream.buffer, nullptr);
    EXPECT_TRUE(freeSong(song));
}

} // namespace
