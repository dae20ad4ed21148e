// Writing parts into a pattern: chords, bass lines, arpeggios, drums and echoes from compact strings.
#include "arrangement.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "instruments.h"
#include "notation.h"

namespace compose {

namespace {

// Each chord has one bass note name and three pad tones. Arpeggio digits 0 to 2 index the tones,
// and pads put tone v on channel group + v.
struct Chord {
    const char* bass;
    const char* tones[3]; // a close voicing around middle C; neighbouring chords share tones
};

// Lookups go by the exact chord name, so case and spelling must match a key here.
const std::map<std::string, Chord> chordTable = {
    {"Am", {"A-1", {"A-3", "C-4", "E-4"}}}, {"F", {"F-1", {"A-3", "C-4", "F-4"}}},
    {"C", {"C-2", {"G-3", "C-4", "E-4"}}},  {"G", {"G-1", {"G-3", "B-3", "D-4"}}},
    {"E", {"E-1", {"G#3", "B-3", "E-4"}}},  {"Dm", {"D-2", {"A-3", "D-4", "F-4"}}},
    {"Em", {"E-1", {"G-3", "B-3", "E-4"}}},
};

// An unknown name throws, which stops the whole part rather than leaving silent bars.
const Chord& chordOf(const std::string& name)
{
    auto found = chordTable.find(name);
    if (found == chordTable.end())
        throw std::runtime_error("unknown chord " + name);
    return found->second;
}

constexpr uint8_t effectSetVolume = 0x0C;
constexpr uint8_t padPlaces[3] = {0xC2, 0xC8, 0xCD}; // panning 32, 128, 208
constexpr uint8_t echoPlace = 0xCC;                  // panning 192

} // namespace

int note(const char* text)
{
    return noteNumber(text);
}

Pattern blank(int rows)
{
    Pattern p;
    p.rowCount = rows;
    // Every cell of every channel starts as a default Cell.
    p.cells.assign(rows * channelCount, Cell{});
    return p;
}

std::string rests(int n)
{
    // Each rest is a dot followed by a space, so rests(3) gives ". . . "; a count of zero or less
    // gives an empty string.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += ". ";
    return text;
}

std::string four(const std::string& bar)
{
    return bar + bar + bar + bar;
}

void setVolume(Cell& cell, int volume)
{
    // Volumes below 64 are stored as 0x10 plus the volume: 40 becomes 0x38. Volumes of 64 or more
    // store 0.
    cell.volumeColumn = volume >= 64 ? 0 : static_cast<uint8_t>(0x10 + volume);
}

void place(Pattern& p, int row, int channel, int instrument, int noteNumber, int volume)
{
    Cell& cell = p.at(row, channel);
    cell.note = static_cast<uint8_t>(noteNumber);
    cell.instrument = static_cast<uint8_t>(instrument);
    setVolume(cell, volume);
}

void keyOff(Pattern& p, int row, int channel)
{
    p.at(row, channel).note = noteKeyOff;
}

void pads(Pattern& p, const Bars& bars, int volume, int hold, int transpose)
{
    for (size_t b = 0; b < bars.size(); ++b) {
        const Chord& c = chordOf(bars[b]);
        // Even bars use group A and odd bars use group B. A chord's key-off then never lands on
        // the channels of the next chord.
        int group = (b % 2 == 0) ? ChPadA : ChPadB;
        // Bar b starts at row b * 16, so bar 2 starts at row 32.
        int row = static_cast<int>(b) * 16;
        for (int v = 0; v < 3; ++v) {
            // The voices spread left, centre and right: the volume goes in the effect column (C), the
            // volume column places the voice.
            Cell& cell = p.at(row, group + v);
            cell.note = static_cast<uint8_t>(note(c.tones[v]) + transpose);
            cell.instrument = InstrumentPad;
            cell.volumeColumn = padPlaces[v];
            cell.effect = effectSetVolume;
            cell.effectParam = static_cast<uint8_t>(volume);
            // The key-off is clamped to the last row. With hold 16, the chord at row 48 is
            // released at row 63 instead of at row 64, which does not exist.
            keyOff(p, std::min(row + hold, p.rowCount - 1), group + v);
        }
    }
}

void bass(Pattern& p, const Bars& bars, const std::string& rhythm, int volume)
{
    // Spaces are dropped, so rhythms can be grouped by beat.
    std::string steps;
    for (char c : rhythm)
        if (c != ' ')
            steps += c;
    // A 16-step rhythm repeats in every bar; a 64-step rhythm spans all four.
    if (steps.size() != 16 && steps.size() != 64)
        throw std::runtime_error("bass rhythm: " + rhythm);
    for (int row = 0; row < 64; ++row) {
        char c = steps[row % steps.size()];
        // The root comes from bars[row / 16], so rows 48 to 63 read bars[3].
        int root = note(chordOf(bars[row / 16]).bass);
        // Both bass channels get the key-off, because both sound the note.
        if (c == '-') {
            keyOff(p, row, ChBass);
            keyOff(p, row, ChBassDouble);
            continue;
        }
        int offset = 0;
        switch (c) {
        case 'R':
        case 'r':
            offset = 0;
            break;
        case 'O':
        case 'o':
            offset = 12;
            break;
        case '5':
            offset = 7;
            break;
        case '7':
            offset = 10;
            break;
        // A dot leaves the cell as it was, along with anything written there before.
        case '.':
            continue;
        default:
            throw std::runtime_error(std::string("bass step ") + c);
        }
        // Lower-case steps and the seventh sound 14 softer, so volume 48 is written as 34.
        bool soft = (c >= 'a' && c <= 'z') || c == '7';
        place(p, row, ChBass, InstrumentBass, root + offset, soft ? volume - 14 : volume);
        place(p, row, ChBassDouble, InstrumentBass, root + offset, soft ? volume - 14 : volume);
    }
}

void arpeggio(Pattern& p, int channel, const Bars& bars, const std::string& figure, int volume, int octaves)
{
    std::string steps;
    for (char c : figure)
        if (c != ' ')
            steps += c;
    // The figure's length must divide 64, so a figure of 3 steps throws.
    if (64 % steps.size() != 0)
        throw std::runtime_error("arpeggio figure: " + figure);
    for (int row = 0; row < 64; ++row) {
        char c = steps[row % steps.size()];
        if (c == '.')
            continue;
        const Chord& chord = chordOf(bars[row / 16]);
        int index = c - '0';
        // Step 3 takes the first tone an octave up: for Am, A-3 becomes A-4.
        int tone = index == 3 ? note(chord.tones[0]) + 12 : note(chord.tones[index]);
        // Each octave adds 12 semitones to every tone.
        place(p, row, channel, InstrumentBell, tone + 12 * octaves, volume);
    }
}

void echo(Pattern& p, int from, int to, int delay, int volume)
{
    // Notes that would fall past the pattern are dropped: a pattern may follow different ones.
    for (int row = 0; row + delay < p.rowCount; ++row) {
        const Cell& source = p.at(row, from);
        // Note 0 is an empty cell, and the target cell keeps its contents.
        if (source.note == 0)
            continue;
        Cell& target = p.at(row + delay, to);
        target.note = source.note;
        target.instrument = source.instrument;
        // Key-offs are copied without a volume, so the echo releases along with its source.
        if (source.note != noteKeyOff) {
            target.volumeColumn = echoPlace;
            target.effect = effectSetVolume;
            target.effectParam = static_cast<uint8_t>(volume);
        }
    }
}

// Fills written later into the percussion channel take the doubled kick's place on their rows.
void drums(Pattern& p, const std::string& kick, const std::string& snare, const std::string& hat)
{
    // The kick goes into both kick channels. The hats are written before the snare, so on a shared
    // row the later snare write decides the cell.
    writeHits(p, ChKick, InstrumentKick, note("C-4"), kick);
    writeHits(p, ChPerc, InstrumentKick, note("C-4"), kick);
    writeHits(p, ChSnare, InstrumentHat, note("C-4"), hat);
    writeHits(p, ChSnare, InstrumentSnare, note("C-4"), snare);
}

void crash(Pattern& p, int row, int volume)
{
    // The crash always plays at C-4.
    place(p, row, ChCymbal, InstrumentCymbal, note("C-4"), volume);
}

// Open hats: the cymbal, tuned up and cut by a key-off a row later. They go in the percussion channel,
// between the doubled kicks, so that a crash in the cymbal channel rings on.
void openHats(Pattern& p, const std::string& hits)
{
    // The row advances once for each non-space character.
    int row = 0;
    for (char c : hits) {
        if (c == ' ')
            continue;
        if (c != '.') {
            // A digit sets the volume to 7 times its value, so '9' gives 63 and '4' gives 28.
            place(p, row, ChPerc, InstrumentCymbal, note("G-4"), 7 * (c - '0'));
            // The key-off is written only into an empty cell, so a kick or fill on the next row
            // stays. A hit on row 63 gets no key-off.
            if (row + 1 < 64 && p.at(row + 1, ChPerc).note == 0)
                keyOff(p, row + 1, ChPerc);
        }
        ++row;
    }
}

void leadWithEcho(Pattern& p, const std::string& melody, int volume)
{
    writeTrack(p, ChLead, InstrumentLead, melody);
    for (int row = 0; row < 64; ++row) {
        Cell& cell = p.at(row, ChLead);
        // Only sounding notes take the volume; empty cells and key-offs are skipped.
        if (cell.note && cell.note != noteKeyOff)
            setVolume(cell, volume);
    }
    // The echo plays three rows later at five eighths of the volume, so 48 becomes 30.
    echo(p, ChLead, ChEcho, 3, volume * 5 / 8);
}

void counterLine(Pattern& p, const std::string& melody, int volume)
{
    writeTrack(p, ChCounter, InstrumentBell, melody);
    for (int row = 0; row < p.rowCount; ++row) {
        Cell& cell = p.at(row, ChCounter);
        // A key-off becomes an empty cell. Its note is then 0, so the volume step below passes it
        // by.
        if (cell.note == noteKeyOff)
            cell = Cell{};
        if (cell.note)
            setVolume(cell, volume);
    }
}

} // namespace compose
