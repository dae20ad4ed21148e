/*
 * Checks the player tick by tick. Each test builds a small song with the test helpers, starts
 * playback at an order and advances it with playerTick, runTicks or mixBlock, then reads the song
 * fields and the shared channels and mixVoices arrays. The Player fixture holds one TestSong and
 * sets the mixer to 44100 Hz before each test. Cases that loop rebuild the song with buildSong
 * before each start, and some also call initMixer again so voice state from the previous case
 * cannot carry over. Other cases call setBpm, autoVibrato, linearPeriod, amigaPeriod, updateVoice
 * and playerKnowsEffect directly on hand-built values.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio.h"
#include "music/music.h"
#include "support/test_song.h"

namespace {

// Fixture for the TEST_F cases. t is the song the helpers write to and the player reads from; it
// persists between the cases inside one test, so each case rebuilds it.
class Player : public ::testing::Test {
protected:
    TestSong t;
    void SetUp() override { initMixer(44100); }
    // Order defaults to 0 and the rate is the same 44100 the mixer was set to; cases set
    // defaultSpeed, flags and cells before calling this.
    void start(int order = 0) { resetPlayback(&t.song, order, 44100); }
    // (order, row) of every row tick among the next count ticks.
    std::vector<std::pair<int, int>> rowsPlayed(int count)
    {
        std::vector<std::pair<int, int>> rows;
        for (int i = 0; i < count; ++i) {
            // A tick of 0 marks a row tick, so it is read before playerTick advances it.
            // currentOrder and currentRow are read afterwards and name the row that tick played.
            // With speed 1 every tick is a row tick, so rowsPlayed(8) returns eight pairs.
            const bool rowTick = t.song.tick == 0;
            playerTick(&t.song);
            if (rowTick)
                rows.emplace_back(t.song.currentOrder, t.song.currentRow);
        }
        return rows;
    }
};

// setBpm is called directly without resetPlayback, so samplesPerTick depends only on bpm and
// outputRate.
TEST_F(Player, SetBpmGivesFramesPerTick)
{
    buildSong(t, 1, {1});
    // Expected frames are outputRate * 5 / (2 * bpm), rounded to nearest: 44100 * 5 / 250 = 882,
    // and 44100 * 5 / 72 = 3062.5 gives 3063. Bpm 0 and -5 both give 110250, the figure for bpm 1.
    const std::pair<int, int> cases[] = {{125, 882}, {36, 3063}, {32, 3445}, {255, 432}, {0, 110250}, {-5, 110250}};
    t.song.outputRate = 44100;
    for (auto [bpm, frames] : cases) {
        setBpm(&t.song, bpm);
        EXPECT_EQ(t.song.samplesPerTick, frames) << "bpm " << bpm;
    }
    // The frames per tick follow the rate the song is rendered at.
    t.song.outputRate = 22050;
    // 22050 * 5 / 250 = 441, half the figure at 44100.
    setBpm(&t.song, 125);
    EXPECT_EQ(t.song.samplesPerTick, 441);
}

// Mixing one frame per call finds the exact frame at which row 1 begins. At 6 ticks a row and 882
// frames a tick, that is frame 5292; the bound of 6000 ends the loop if row 1 never comes.
TEST_F(Player, RowLastsSpeedTimesTickFrames)
{
    buildSong(t, 1, {4});
    start();
    // Room for one frame of two floats, which is what mixBlock writes with a count of 1.
    std::vector<float> frame(2);
    int rowOneAt = -1;
    for (int f = 0; f < 6000 && rowOneAt < 0; ++f) {
        mixBlock(&t.song, frame.data(), 1);
        if (t.song.currentRow == 1)
            rowOneAt = f;
    }
    EXPECT_EQ(rowOneAt, 6 * 882);
}

// Three orders of two rows each at speed 1, so the seventh and eighth row ticks show where
// playback goes after order 2's last row.
TEST_F(Player, OrdersRunOnToTheRestartPosition)
{
    struct Case {
        int restart;
        std::vector<std::pair<int, int>> rows;
    } cases[] = {
        {1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}}},
        {2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 0}, {2, 1}}},
        // A restart position outside the song starts again at order 0.
        {3, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 0}, {0, 1}}},
        {-1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        buildSong(t, 1, {2, 2, 2});
        // restartPosition is int16_t, so -1 is kept as a negative position and, like 3 (equal to
        // the song length), leads back to order 0.
        t.song.restartPosition = int16_t(c.restart);
        t.song.defaultSpeed = 1;
        start();
        EXPECT_EQ(rowsPlayed(8), c.rows) << "restart " << c.restart;
    }
}

// Effects go on row 0 of the start order at speed 1, so the second pair from rowsPlayed is where
// the jump or break lands. B's parameter is an order; D's is a row written as two decimal digits,
// so 0x12 means row 12 and 0x70 means 70, which is above 63 and becomes row 0. Order 2's pattern
// has only 32 rows, so a break to row 40 from order 1 starts it at row 0.
TEST_F(Player, PositionJumpAndPatternBreak)
{
    struct Effect {
        int channel;
        uint8_t effect, param;
    };
    struct Case {
        const char* name;
        int startOrder;
        std::vector<Effect> effects;
        std::pair<int, int> next;
    } cases[] = {
        {"B then D: order of B, row of D", 0, {{0, 0x0B, 2}, {1, 0x0D, 0x03}}, {2, 3}},
        {"D then B: B's order and row 0", 0, {{0, 0x0D, 0x03}, {1, 0x0B, 2}}, {2, 0}},
        {"break row is decimal", 0, {{2, 0x0D, 0x12}}, {1, 12}},
        {"break row above 63 is row 0", 0, {{0, 0x0D, 0x70}}, {1, 0}},
        {"jump beyond the song goes to order 0", 1, {{0, 0x0B, 9}}, {0, 0}},
        {"break in the last order goes to order 0", 3, {{0, 0x0D, 0x02}}, {0, 2}},
        {"break past the next pattern's rows starts it", 1, {{0, 0x0D, 0x40}}, {2, 0}},
    };
    for (const Case& c : cases) {
        // Three channels, so effects can sit on channels 0 to 2; the first two cases show that the
        // channel order of B and D decides which one sets the row.
        buildSong(t, 3, {64, 64, 32, 64});
        for (const Effect& e : c.effects) {
            cellAt(t, c.startOrder, 0, e.channel).effect = e.effect;
            cellAt(t, c.startOrder, 0, e.channel).effectParam = e.param;
        }
        t.song.defaultSpeed = 1;
        start(c.startOrder);
        const auto rows = rowsPlayed(2);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1], c.next) << c.name;
    }
}

// An F parameter below 0x20 sets the speed, and 0x20 or more sets the bpm; the other value keeps
// its default of speed 6 or bpm 125. The loop counts ticks until tick returns to 0, starting at 1
// for the row tick already played and capped at 40. Parameter 0 shows speed 0, yet the next row
// still comes after one tick.
TEST_F(Player, SetSpeedAndTempo)
{
    struct Case {
        uint8_t param;
        int speed, bpm, ticksToNextRow;
    } cases[] = {{0x00, 0, 125, 1}, {0x03, 3, 125, 3}, {0x1F, 31, 125, 31}, {0x20, 6, 32, 6}, {0xFF, 6, 255, 6}};
    for (const Case& c : cases) {
        buildSong(t, 1, {8});
        cellAt(t, 0, 0, 0).effect = 0x0F;
        cellAt(t, 0, 0, 0).effectParam = c.param;
        start();
        playerTick(&t.song);
        EXPECT_EQ(t.song.speed, c.speed);
        EXPECT_EQ(t.song.bpm, c.bpm);
        int ticks = 1;
        while (t.song.tick != 0 && ticks < 40) {
            playerTick(&t.song);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksToNextRow) << "param " << int(c.param);
    }
}

// Volume envelope output over successive ticks after a note with instrument.
std::vector<int> envelopeValues(TestSong& t, const std::vector<std::pair<int, int>>& points, uint8_t flags,
                                uint8_t sustain, uint8_t loopStart, uint8_t loopEnd, int ticks, int keyOffRow = -1)
{
    buildSong(t, 1, {64});
    const int number = addInstrument(t);
    // Instrument numbers in cells start at 1, so number 1 is instruments[0].
    Envelope& envelope = t.instruments[size_t(number - 1)].volumeEnvelope;
    for (size_t i = 0; i < points.size(); ++i)
        envelope.points[i] = EnvelopePoint{uint16_t(points[i].first), uint16_t(points[i].second)};
    envelope.pointCount = uint8_t(points.size());
    envelope.flags = flags;
    envelope.sustain = sustain;
    envelope.loopStart = loopStart;
    envelope.loopEnd = loopEnd;
    // Note 49 with the new instrument starts the envelope on row 0; at speed 1 every tick is a
    // row, so keyOffRow also counts ticks.
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0, 0};
    if (keyOffRow >= 0)
        cellAt(t, 0, keyOffRow, 0).note = NoteKeyOff;
    t.song.defaultSpeed = 1;
    resetPlayback(&t.song, 0, 44100);
    std::vector<int> values;
    for (int i = 0; i < ticks; ++i) {
        playerTick(&t.song);
        // Read after each tick, so values[0] is the envelope output on the note's first tick.
        values.push_back(channels[0].volumeEnvelope.value);
    }
    return values;
}

// Points (0, 64) and (10, 0) fall 6.4 per tick, held in 16.16 fixed point: 64 << 16 is 4194304,
// and dividing by 10 ticks gives a slope of -419430. Only the whole part shows, so 57.6 reads 57.
// After time 10 the value stays 0 and done is set.
TEST_F(Player, EnvelopeFallsAlongItsSlopeAndStopsAtTheLastPoint)
{
    const auto values = envelopeValues(t, {{0, 64}, {10, 0}}, EnvelopeOn, 0, 0, 0, 13);
    EXPECT_EQ(values, (std::vector<int>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0}));
    EXPECT_EQ(channels[0].volumeEnvelope.done, 1);
    EXPECT_EQ(channels[0].volumeEnvelope.slope, -419430);
}

// The value falls from 64 to 32 by tick 4 and then holds at sustain point 1 through tick 7, where
// the key-off arrives. Tick 8 resumes at time 5 and rises 4 a tick toward 48 at time 8, so the
// held ticks do not advance envelope time.
TEST_F(Player, EnvelopeHoldsAtSustainUntilKeyOff)
{
    const auto values =
        envelopeValues(t, {{0, 64}, {4, 32}, {8, 48}, {12, 0}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, 12, 7);
    EXPECT_EQ(values, (std::vector<int>{64, 56, 48, 40, 32, 32, 32, 32, 36, 40, 44, 48}));
}

// Loop points 1 and 3 sit at times 2 and 6, and the value rises 10 a tick. When time reaches 6 it
// goes back to time 2, so 60 is never output and 20, 30, 40, 50 repeat.
TEST_F(Player, EnvelopeLoopJumpsBackWhenItReachesTheLoopEnd)
{
    const auto values = envelopeValues(t, {{0, 0}, {2, 20}, {4, 40}, {6, 60}}, EnvelopeOn | EnvelopeLoop, 0, 1, 3, 11);
    EXPECT_EQ(values, (std::vector<int>{0, 10, 20, 30, 40, 50, 20, 30, 40, 50, 20}));
}

// Without a volume envelope, a key-off silences the channel on its own row, whether it comes as
// the key-off note or as effect 0x14 with parameter 0. Before that, the full-volume note is heard
// at finalVolume 32.
TEST_F(Player, KeyOffCutsANoteWithoutVolumeEnvelope)
{
    for (uint8_t effect : {uint8_t(0), uint8_t(0x14)}) {
        buildSong(t, 1, {4});
        const int number = addInstrument(t);
        cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0, 0};
        // With effect 0x14 the note column is empty; otherwise the note is NoteKeyOff and no
        // effect is set.
        cellAt(t, 0, 1, 0) = PatternCell{effect ? uint8_t(0) : NoteKeyOff, 0, 0, effect, 0};
        t.song.defaultSpeed = 1;
        start();
        playerTick(&t.song);
        EXPECT_EQ(mixVoices[0].finalVolume, 32);
        playerTick(&t.song);
        EXPECT_EQ(channels[0].keyOff, 1);
        EXPECT_EQ(channels[0].volumeEnvelope.value, 0);
        EXPECT_EQ(mixVoices[0].finalVolume, 0) << "effect " << int(effect);
    }
}

// At speed 2, row 0 starts the note, row 1 keys it off, and row 2 has note 53 with no instrument.
// Fadeout takes 4096 on each tick from the key-off on, so after four ticks row 1's two ticks have
// taken 2 * 4096 from 65536. Row 2's note restarts the voice and stores note 52, one below the
// cell value, yet keyOff stays set and a third 4096 is taken.
TEST_F(Player, NoteWithoutInstrumentAfterKeyOffKeepsFading)
{
    buildSong(t, 1, {4});
    const int number = addInstrument(t);
    t.instruments[0].volumeEnvelope.flags = EnvelopeOn;
    t.instruments[0].volumeEnvelope.pointCount = 2;
    t.instruments[0].volumeEnvelope.points[0] = {0, 64};
    // A flat envelope at 64 leaves the fadeout as the only thing changing the volume.
    t.instruments[0].volumeEnvelope.points[1] = {100, 64};
    t.instruments[0].fadeout = 4096;
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0, 0};
    cellAt(t, 0, 1, 0).note = NoteKeyOff;
    cellAt(t, 0, 2, 0).note = 53;
    t.song.defaultSpeed = 2;
    start();
    runTicks(t.song, 4);
    EXPECT_EQ(channels[0].fadeoutVolume, 65536 - 2 * 4096);
    runTicks(t.song, 1);
    EXPECT_EQ(channels[0].keyOff, 1);
    EXPECT_EQ(channels[0].note, 52);
    EXPECT_EQ(channels[0].fadeoutVolume, 65536 - 3 * 4096);
    EXPECT_EQ(mixVoices[0].positionWhole, 0u); // the note started
}

// Square wave at depth 8 with rate 0, so the position stays at 0 where the wave is +64. A sweep of
// 4 ticks raises the depth by 8 / 4 = 2 a tick after the first tick, reaching the full 8 on the
// fifth tick.
TEST_F(Player, AutoVibratoSweepsInOverItsSweepTicks)
{
    buildSong(t, 1, {4});
    const int number = addInstrument(t);
    t.instruments[0].vibratoType = 1; // square: +64 for positions below 128
    t.instruments[0].vibratoDepth = 8;
    t.instruments[0].vibratoSweep = 4;
    t.instruments[0].vibratoRate = 0;
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0, 0};
    start();
    std::vector<int> offsets;
    for (int i = 0; i < 7; ++i) {
        playerTick(&t.song);
        offsets.push_back(channels[0].periodOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 2, 4, 6, 8, 8, 8}));
}

// autoVibrato runs on value-initialised structs at depth 16, so a full wave value gives ±16 in
// periodOffset over positions 0 to 255. Type 4 gives 0 at position 64, and every case must raise
// FlagFrequency.
TEST_F(Player, AutoVibratoWaveforms)
{
    struct Case {
        uint8_t type;
        int position, offset;
    } cases[] = {
        {0, 64, 16}, {0, 192, -16}, {0, 0, 0},     {1, 127, 16}, {1, 128, -16}, {2, 128, 16},
        {2, 0, 0},   {2, 127, -16}, {3, 129, -16}, {3, 0, 0},    {3, 128, 16},  {4, 64, 0},
    };
    for (const Case& c : cases) {
        Channel channel{};
        Instrument instrument{};
        instrument.vibratoType = c.type;
        instrument.vibratoDepth = 16;
        channel.autoVibratoPosition = c.position;
        autoVibrato(channel, instrument);
        EXPECT_EQ(channel.periodOffset, c.offset) << "type " << int(c.type) << " position " << c.position;
        EXPECT_EQ(channel.updateFlags & FlagFrequency, FlagFrequency);
    }
}

// Linear periods are 7680 - 64 * note - finetune / 2 with integer division: note 48 gives 4608,
// finetune -32 adds 16, finetune 127 takes 63 for 4545, and note 0 with -128 gives 7744. Amiga
// periods move finetune / 128 of the way toward a neighbouring note: up toward note 49's 1616 for
// positive finetune, toward note 47's 1814 for negative.
TEST(NotePeriods, LinearAndAmiga)
{
    EXPECT_EQ(linearPeriod(48, 0), 4608);
    EXPECT_EQ(linearPeriod(48, -32), 4624);
    EXPECT_EQ(linearPeriod(48, 127), 4545);
    EXPECT_EQ(linearPeriod(0, -128), 7744);
    EXPECT_EQ(amigaPeriod(48, 0), 1712);
    EXPECT_EQ(amigaPeriod(48, 64), 1712 - (1712 - 1616) * 64 / 128);
    EXPECT_EQ(amigaPeriod(48, -64), 1712 + (1814 - 1712) * 64 / 128);
    EXPECT_EQ(amigaPeriod(0, -64), 27392 + (27392 - 25855) * -64 / -128); // note 0 leans on note 1
    EXPECT_EQ(amigaPeriod(95, 0), 113);
}

// A cell note is one above the period note, so cell 49 plays note 48 at 4608, and cell 37 with
// relative note 12 reaches the same 4608. Flags 0 select the Amiga period, 1712. Cell 1 with
// relative -60 falls far below note 0 and plays note 0's linear period, 7680.
TEST_F(Player, NotePeriodFollowsTheSamplesRelativeNoteAndFinetune)
{
    struct Case {
        uint16_t flags;
        uint8_t note;
        int8_t relative, finetune;
        int period;
    } cases[] = {
        {SongLinearFrequencies, 49, 0, 0, 4608},
        {SongLinearFrequencies, 49, 0, -32, 4624},
        {SongLinearFrequencies, 37, 12, 0, 4608},
        {0, 49, 0, 0, 1712},
        // A relative note reaching below the lowest note plays the lowest note.
        {SongLinearFrequencies, 1, -60, 0, 7680},
    };
    for (const Case& c : cases) {
        buildSong(t, 1, {4});
        t.song.songFlags = c.flags;
        const int number = addInstrument(t, 1000, 64, c.relative, c.finetune);
        cellAt(t, 0, 0, 0) = PatternCell{c.note, uint8_t(number), 0, 0, 0};
        start();
        playerTick(&t.song);
        EXPECT_EQ(channels[0].period, c.period) << "note " << int(c.note) << " relative " << int(c.relative);
    }
}

// Cell values of 97 and up are played neither as notes nor as key-off: no note is set, keyOff
// stays clear and the voice gets no sample.
TEST_F(Player, NotesBeyondTheEightOctavesAreIgnored)
{
    for (uint8_t note : {uint8_t(97), uint8_t(120), uint8_t(254)}) {
        buildSong(t, 1, {4});
        const int number = addInstrument(t);
        cellAt(t, 0, 0, 0) = PatternCell{note, uint8_t(number), 0, 0, 0};
        start();
        playerTick(&t.song);
        EXPECT_EQ(channels[0].note, 0);
        EXPECT_EQ(channels[0].keyOff, 0);
        EXPECT_EQ(mixVoices[0].sample, nullptr) << "note " << int(note);
    }
}

// At speed 3, row 0 plays note 49 with the first instrument (volume 40), and row 1 brings note 61
// with the second instrument under 0x03 0x10. The voice position is set to 300 after row 0 so a
// retrigger would show. Row 1 must keep the instrument, note 48, period 4608 and volume 40, and
// only record note 60's period 3840 as the target. The next two ticks each lower the period by
// 0x10 * 4 = 64.
TEST_F(Player, TonePortamentoKeepsInstrumentAndNoteAndSlidesToTheNewNote)
{
    buildSong(t, 1, {4});
    const int first = addInstrument(t, 1000, 40);
    const int second = addInstrument(t, 1000, 20);
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(first), 0, 0, 0};
    cellAt(t, 0, 1, 0) = PatternCell{61, uint8_t(second), 0, 0x03, 0x10};
    t.song.defaultSpeed = 3;
    start();
    runTicks(t.song, 3);
    mixVoices[0].positionWhole = 300;
    runTicks(t.song, 1);
    EXPECT_EQ(channels[0].instrument, first - 1);
    EXPECT_EQ(channels[0].note, 48);
    EXPECT_EQ(channels[0].period, 4608);
    EXPECT_EQ(channels[0].notePeriod, 3840);
    EXPECT_EQ(channels[0].portaTarget, 3840);
    EXPECT_EQ(channels[0].volume, 40);
    EXPECT_EQ(mixVoices[0].positionWhole, 300u); // not retriggered
    runTicks(t.song, 2);
    EXPECT_EQ(channels[0].period, 4608 - 2 * 64);
}

// Tremolo 0x48 on row 0 at speed 3 leaves volumeOffset at 12 while volume stays 40. On row 1,
// which has no effect, the offset is folded into the volume, which reads 52.
TEST_F(Player, TremoloOffsetStaysInTheVolumeWhenTheEffectEnds)
{
    buildSong(t, 1, {4});
    const int number = addInstrument(t, 1000, 40);
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0x07, 0x48};
    t.song.defaultSpeed = 3;
    start();
    runTicks(t.song, 3);
    EXPECT_EQ(channels[0].volumeOffset, 12);
    EXPECT_EQ(channels[0].volume, 40);
    runTicks(t.song, 1);
    EXPECT_EQ(channels[0].volume, 52);
}

// Volume column 0x65 on row 1 lowers the volume by 5 on each of that row's six ticks, the row tick
// included: 64 - 6 * 5 = 34 after 12 ticks.
TEST_F(Player, VolumeColumnSlideActsOnEveryTickOfTheRow)
{
    buildSong(t, 1, {4});
    const int number = addInstrument(t);
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0, 0};
    cellAt(t, 0, 1, 0).volumeColumn = 0x65;
    start();
    runTicks(t.song, 12);
    EXPECT_EQ(channels[0].volume, 64 - 30);
}

// A slide down that ran on below 0 would leave a slide up after it many ticks
// of silence; each effect that carries a volume slide stops it at 0 and at 64.
TEST_F(Player, VolumeSlidesStopAtZeroAndRiseFromItAtOnce)
{
    struct Case {
        uint8_t effect;
        const char* name;
    } cases[] = {
        {0x0A, "volume slide"}, {0x05, "tone portamento and volume slide"}, {0x06, "vibrato and volume slide"}};
    // Row 0 starts the note at volume 20, row 1 slides down by 7 a tick, row 2
    // up by 15; speed 6, so five slide ticks a row.
    const std::vector<int> expected = {20, 20, 20, 20, 20, 20, 20, 13, 6, 0, 0, 0, 0, 15, 30, 45, 60, 64};
    for (const Case& c : cases) {
        // Resets the voices for each case, since SetUp runs once for the whole test and the
        // first-tick check reads mixVoices.
        initMixer(44100);
        buildSong(t, 1, {4});
        const int number = addInstrument(t, 1000, 20);
        cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0, 0};
        // Parameter 0x07 slides down by 7 and 0xF0 slides up by 15; the same bytes are used with
        // each of the three effects.
        cellAt(t, 0, 1, 0) = PatternCell{0, 0, 0, c.effect, 0x07};
        cellAt(t, 0, 2, 0) = PatternCell{0, 0, 0, c.effect, 0xF0};
        start();
        std::vector<int> volumes;
        for (int tick = 0; tick < 18; ++tick) {
            playerTick(&t.song);
            volumes.push_back(channels[0].volume);
            if (tick == 13) { // the first tick of row 2 that slides
                EXPECT_GT(mixVoices[0].finalVolume, 0) << c.name << ": heard at the first tick up";
            }
        }
        EXPECT_EQ(volumes, expected) << c.name;
    }
}

// Vibrato 0x48 from row 0: the first two ticks give no offset, and the later ticks move it further
// negative, reaching -64 on the sixth.
TEST_F(Player, VibratoOffsetsFollowTheSine)
{
    buildSong(t, 1, {4});
    const int number = addInstrument(t);
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0x04, 0x48};
    start();
    std::vector<int> offsets;
    for (int i = 0; i < 6; ++i) {
        playerTick(&t.song);
        offsets.push_back(channels[0].periodOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 0, -24, -44, -56, -64}));
}

// Arpeggio 0x47 adds 0, 4 and 7 semitones in turn at 64 period units each (4 * 64 = 256, 7 * 64 =
// 448), repeating every three ticks.
TEST_F(Player, ArpeggioCyclesThroughItsSemitones)
{
    buildSong(t, 1, {4});
    const int number = addInstrument(t);
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0x00, 0x47};
    start();
    std::vector<int> offsets;
    for (int i = 0; i < 6; ++i) {
        playerTick(&t.song);
        offsets.push_back(channels[0].periodOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 256, 448, 0, 256, 448}));
}

// Effect 0x09 starts the sample at param * 256 frames: 0x08 gives 2048, 0x10 gives 4096, beyond
// the 3000 passed to addInstrument, which stops the voice at position 0, and 0x00 starts at 0.
TEST_F(Player, SampleOffsetStartsTheNoteOrStopsTheVoice)
{
    struct Case {
        uint8_t param;
        bool playing;
        uint32_t position;
    } cases[] = {{0x08, true, 2048}, {0x10, false, 0}, {0x00, true, 0}};
    for (const Case& c : cases) {
        // Resets the voices so a voice stopped by 0x10 does not carry into the next case.
        initMixer(44100);
        buildSong(t, 1, {4});
        const int number = addInstrument(t, 3000);
        cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0x09, c.param};
        start();
        playerTick(&t.song);
        EXPECT_EQ(mixVoices[0].sample != nullptr, c.playing) << "param " << int(c.param);
        EXPECT_EQ(mixVoices[0].positionWhole, c.position) << "param " << int(c.param);
    }
}

// The voice position is set to 500 after the first tick. Ticks 2 to 4 leave it there for effects
// the player ignores, while 0x1B 0x01 retriggers it to 0. Effect 0x21 with 0x13 lowers the period
// by 3 to 4605, and with 0x10 leaves it at 4608.
TEST_F(Player, IgnoredEffectsChangeNothingWhileRetriggerRestarts)
{
    struct Case {
        uint8_t effect, param;
        uint32_t position;
        int period;
    } cases[] = {{0x0E, 0x91, 500, 4608}, {0x21, 0x10, 500, 4608}, {0x21, 0x13, 500, 4605}, {0x1B, 0x01, 0, 4608}};
    for (const Case& c : cases) {
        buildSong(t, 1, {4});
        const int number = addInstrument(t);
        cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, c.effect, c.param};
        start();
        playerTick(&t.song);
        mixVoices[0].positionWhole = 500;
        runTicks(t.song, 3);
        EXPECT_EQ(mixVoices[0].positionWhole, c.position) << "effect " << int(c.effect);
        EXPECT_EQ(channels[0].period, c.period) << "effect " << int(c.effect);
    }
}

// Pairs the player must report as known.
TEST(PlayerKnowsEffect, TheEffectsItPlays)
{
    const std::pair<uint8_t, uint8_t> known[] = {{0x00, 0x37}, {0x03, 0x00}, {0x0F, 0x7D}, {0x10, 0x40}, {0x14, 0x00},
                                                 {0x1B, 0x12}, {0x1D, 0x21}, {0x21, 0x13}, {0x21, 0x2F}};
    for (auto [effect, param] : known)
        EXPECT_TRUE(playerKnowsEffect(effect, param)) << int(effect) << " " << int(param);
    // Every E sub-effect, the numbers between the letters, X other than X1 and X2, and beyond X.
    const std::pair<uint8_t, uint8_t> ignored[] = {{0x0E, 0x00}, {0x0E, 0x61}, {0x0E, 0xD3}, {0x12, 0x10},
                                                   {0x13, 0x00}, {0x1A, 0x11}, {0x21, 0x00}, {0x21, 0x35},
                                                   {0x22, 0x01}, {0xFF, 0xFF}};
    for (auto [effect, param] : ignored)
        EXPECT_FALSE(playerKnowsEffect(effect, param)) << int(effect) << " " << int(param);
}

// Heard gathers every channel, song and voice value read after two rows, so an unknown effect on
// row 1 must leave all of them as row 1 with no effect does. Each effect number from 0 to 255 is
// tried with five parameters, skipping the pairs playerKnowsEffect accepts.
TEST_F(Player, AnEffectItDoesNotKnowPlaysLikeNoEffect)
{
    struct Heard {
        int period, volume, panning, periodOffset, volumeOffset, speed, bpm, globalVolume, nextOrder, nextRow;
        uint32_t position, stepWhole, stepFraction;
        int left, right;
        // Defaulted equality compares every field, so a change in any one of them makes a result
        // differ from plain.
        bool operator==(const Heard&) const = default;
    };
    auto play = [&](uint8_t effect, uint8_t param) {
        // A fresh TestSong per call keeps the previous effect's edits out of this one.
        t = TestSong{};
        buildSong(t, 1, {4, 4});
        const int number = addInstrument(t);
        cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0x30, 0, 0};
        cellAt(t, 0, 1, 0) = PatternCell{0, 0, 0, effect, param};
        start();
        // Twelve ticks play both rows at speed 6.
        runTicks(t.song, 12);
        const Channel& c = channels[0];
        const MixVoice& v = mixVoices[0];
        return Heard{c.period,         c.volume,       c.panning,       c.periodOffset,
                     c.volumeOffset,   t.song.speed,   t.song.bpm,      t.song.globalVolume,
                     t.song.nextOrder, t.song.nextRow, v.positionWhole, uint32_t(v.stepWhole),
                     v.stepFraction,   v.leftTarget,   v.rightTarget};
    };
    const Heard plain = play(0, 0);
    int ignored = 0;
    for (int effect = 0; effect < 256; ++effect) {
        for (uint8_t param : {0x00, 0x11, 0x21, 0x9F, 0xF3}) {
            if (playerKnowsEffect(uint8_t(effect), param))
                continue;
            ++ignored;
            EXPECT_TRUE(play(uint8_t(effect), param) == plain) << "effect " << effect << " param " << int(param);
        }
    }
    // Shows the loop compared something; if playerKnowsEffect accepted every pair, no case would
    // run.
    EXPECT_GT(ignored, 0);
    // The comparison can tell: an effect the player knows changes what is heard.
    EXPECT_FALSE(play(0x0A, 0x0F) == plain);
}

// Effect 0x11 0x04 lowers global volume by 4 on each of row 1's five ticks after the row tick: 64
// - 20 = 44. finalVolume stays 32 until the next row tick updates the voice, which gives 32 * 44 /
// 64 = 22.
TEST_F(Player, GlobalVolumeSlideReachesTheVoiceAtTheNextRowTick)
{
    buildSong(t, 1, {4});
    const int number = addInstrument(t);
    cellAt(t, 0, 0, 0) = PatternCell{49, uint8_t(number), 0, 0, 0};
    cellAt(t, 0, 1, 0).effect = 0x11;
    cellAt(t, 0, 1, 0).effectParam = 0x04;
    start();
    runTicks(t.song, 12);
    EXPECT_EQ(t.song.globalVolume, 64 - 20);
    EXPECT_EQ(mixVoices[0].finalVolume, 32);
    runTicks(t.song, 1);
    EXPECT_EQ(mixVoices[0].finalVolume, 22);
}

// updateVoice is called directly with FlagVolume and FlagPanning raised. finalVolume scales volume
// by envelope/64, fadeout/65536 and global/64, reaching 32 at volume 64: envelope 32 with fadeout
// 32768 gives 32 / 2 / 2 = 8, and volume 255 gives 127. Panning 0 sends all 32 to rightTarget, and
// 255 sends all 8 to leftTarget.
TEST_F(Player, VoiceUpdateVolumeAndPanning)
{
    struct Case {
        int volume, envelope, fadeout, global, panning, panningEnvelope;
        int finalVolume, finalPanning, left, right;
    } cases[] = {
        {64, 64, 65536, 64, 128, 32, 32, 128, 16, 15}, {64, 64, 65536, 64, 128, 40, 32, 160, 20, 11},
        {32, 64, 65536, 64, 200, 48, 16, 216, 13, 2},  {64, 64, 65536, 64, 0, 64, 32, 0, 0, 32},
        {64, 32, 32768, 64, 255, 0, 8, 255, 8, 0},     {255, 64, 65536, 64, 128, 32, 127, 128, 63, 63},
    };
    for (const Case& c : cases) {
        initMixer(44100);
        Song song{};
        song.globalVolume = c.global;
        Channel channel{};
        channel.voice = &mixVoices[0];
        channel.volume = c.volume;
        channel.volumeEnvelope.value = c.envelope;
        channel.fadeoutVolume = c.fadeout;
        channel.panning = c.panning;
        channel.panningEnvelope.value = c.panningEnvelope;
        channel.updateFlags = FlagVolume | FlagPanning;
        updateVoice(channel, emptySample, &song);
        EXPECT_EQ(mixVoices[0].finalVolume, c.finalVolume);
        EXPECT_EQ(mixVoices[0].finalPanning, c.finalPanning);
        EXPECT_EQ(mixVoices[0].leftTarget, c.left) << "panning " << c.panning;
        EXPECT_EQ(mixVoices[0].rightTarget, c.right) << "panning " << c.panning;
    }
}

TEST_F(Player, VoiceUpdateStep)
{
    // The 32-bit fractional part of f / 44100, which is the form stepFraction takes.
    const auto fraction = [](int64_t f) { return uint32_t(((f % 44100) << 32) / 44100); };
    struct Case {
        uint16_t flags;
        int period, offset;
        int32_t whole;
        uint32_t fraction;
    } cases[] = {
        {SongLinearFrequencies, 4608, 0, 0, fraction(8363)},
        {SongLinearFrequencies, 4608 - 768, 0, 0, fraction(16726)},
        {SongLinearFrequencies, 4608, 768, 0, fraction(16726)},
        {0, 1712, 0, 0, fraction(14317056 / 1712)},
        {0, 286341, 0, 0, fraction(100)}, // 50 Hz plays at 100 Hz
        {0, 2, 0, 162, fraction(14317056 / 2)},
        {SongLinearFrequencies, -20000, 0, 255, fraction(256 * 44100 - 1)}, // held below 256 samples a frame
        {0, 0, 0, 7, 12345},                                                // a period of 0 keeps the step
        {0, 10, -10, 7, 12345},
    };
    for (const Case& c : cases) {
        initMixer(44100);
        // Presets the step to 7 and 12345 so the cases that keep it can be seen.
        mixVoices[0].stepWhole = 7;
        mixVoices[0].stepFraction = 12345;
        Song song{};
        song.songFlags = c.flags;
        song.outputRate = 44100;
        Channel channel{};
        channel.voice = &mixVoices[0];
        channel.period = c.period;
        channel.periodOffset = c.offset;
        channel.updateFlags = FlagFrequency;
        updateVoice(channel, emptySample, &song);
        EXPECT_EQ(mixVoices[0].stepWhole, c.whole) << "period " << c.period;
        EXPECT_EQ(mixVoices[0].stepFraction, c.fraction) << "period " << c.period;
    }
}

// Song length 0 with order 0 naming pattern 9, which the song lacks. After 50 ticks playback must
// still be on order 0 with no sample on voice 0.
TEST_F(Player, EmptyOrderAndMissingPatternsPlaySilently)
{
    buildSong(t, 2, {4});
    t.song.songLength = 0;
    t.song.orderTable[0] = 9; // names no pattern
    start();
    runTicks(t.song, 50);
    EXPECT_EQ(t.song.currentOrder, 0);
    EXPECT_EQ(mixVoices[0].sample, nullptr);
}

} // namespace
