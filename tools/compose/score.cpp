// The score. Two pieces share the module:
//   orders 1..20, A minor, the music of play and of the menus. 1..16 drive (groove, theme A, theme B,
//   breakdown, climax); 17..20 start quiet and build back up, because the menus restart the song at
//   order 17 and play runs on from there into order 1.
//   orders 22..30, C major, a calmer closing piece in half time.
// Orders 0 and 21 are the one-row pattern without notes. A row is a sixteenth note, a pattern four bars.
#include "score.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "instruments.h"
#include "notation.h"

namespace compose {

namespace {

// Channel roles. The pads alternate between two groups of three channels bar by bar, so that the
// release of one chord overlaps the attack of the next.
enum Channel {
    ChKick, ChSnare, ChHat, ChCymbal, ChBass, ChLead, ChEcho, ChArp, ChCounter, ChPadA, ChPadB = 12, ChPerc = 15,
};

struct Chord {
    const char* bass;
    const char* tones[3];  // a close voicing around middle C; neighbouring chords share tones
};

const std::map<std::string, Chord> chordTable = {
    {"Am", {"A-1", {"A-3", "C-4", "E-4"}}}, {"F", {"F-1", {"A-3", "C-4", "F-4"}}},
    {"C", {"C-2", {"G-3", "C-4", "E-4"}}},  {"G", {"G-1", {"G-3", "B-3", "D-4"}}},
    {"E", {"E-1", {"G#3", "B-3", "E-4"}}},  {"Dm", {"D-2", {"A-3", "D-4", "F-4"}}},
    {"Em", {"E-1", {"G-3", "B-3", "E-4"}}},
};

using Bars = std::vector<std::string>;  // one chord name per bar

const Chord& chordOf(const std::string& name) {
    auto found = chordTable.find(name);
    if (found == chordTable.end()) throw std::runtime_error("unknown chord " + name);
    return found->second;
}

int note(const char* text) { return noteNumber(text); }

Pattern blank(int rows = 64) {
    Pattern p;
    p.rowCount = rows;
    p.cells.assign(rows * channelCount, Cell{});
    return p;
}

// n empty rows of a track.
std::string rests(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += ". ";
    return text;
}

std::string four(const std::string& bar) { return bar + bar + bar + bar; }

void setVolume(Cell& cell, int volume) {
    cell.volumeColumn = volume >= 64 ? 0 : static_cast<uint8_t>(0x10 + volume);
}

void place(Pattern& p, int row, int channel, int instrument, int noteNumber, int volume) {
    Cell& cell = p.at(row, channel);
    cell.note = static_cast<uint8_t>(noteNumber);
    cell.instrument = static_cast<uint8_t>(instrument);
    setVolume(cell, volume);
}

void keyOff(Pattern& p, int row, int channel) { p.at(row, channel).note = noteKeyOff; }

constexpr uint8_t effectSetVolume = 0x0C;
constexpr uint8_t padPlaces[3] = {0xC2, 0xC8, 0xCD};  // panning 32, 128, 208
constexpr uint8_t echoPlace = 0xCC;                   // panning 192

// One chord per bar. hold: rows the chord sounds before its key-off; 16 releases it as the next chord
// starts, the last bar's chord on the pattern's last row.
void pads(Pattern& p, const Bars& bars, int volume, int hold = 15, int transpose = 0) {
    for (size_t b = 0; b < bars.size(); ++b) {
        const Chord& c = chordOf(bars[b]);
        int group = (b % 2 == 0) ? ChPadA : ChPadB;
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
            keyOff(p, std::min(row + hold, p.rowCount - 1), group + v);
        }
    }
}

// Bass line from a rhythm of 16 characters per bar (spaces ignored): R root, O octave, 5 fifth, 7 minor
// seventh, lower case for a softer note, - key-off, . nothing.
void bass(Pattern& p, const Bars& bars, const std::string& rhythm, int volume) {
    std::string steps;
    for (char c : rhythm) if (c != ' ') steps += c;
    if (steps.size() != 16 && steps.size() != 64) throw std::runtime_error("bass rhythm: " + rhythm);
    for (int row = 0; row < 64; ++row) {
        char c = steps[row % steps.size()];
        int root = note(chordOf(bars[row / 16]).bass);
        if (c == '-') { keyOff(p, row, ChBass); continue; }
        int offset = 0;
        switch (c) {
            case 'R': case 'r': offset = 0; break;
            case 'O': case 'o': offset = 12; break;
            case '5': offset = 7; break;
            case '7': offset = 10; break;
            case '.': continue;
            default: throw std::runtime_error(std::string("bass step ") + c);
        }
        bool soft = (c >= 'a' && c <= 'z') || c == '7';
        place(p, row, ChBass, InstrumentBass, root + offset, soft ? volume - 14 : volume);
    }
}

// Arpeggio over each bar's chord: digits 0..2 pick the chord tones, 3 the lowest tone an octave up;
// `octaves` lifts the voicing. 16 characters per bar (repeated) or 64.
void arpeggio(Pattern& p, int channel, const Bars& bars, const std::string& figure, int volume, int octaves) {
    std::string steps;
    for (char c : figure) if (c != ' ') steps += c;
    if (64 % steps.size() != 0) throw std::runtime_error("arpeggio figure: " + figure);
    for (int row = 0; row < 64; ++row) {
        char c = steps[row % steps.size()];
        if (c == '.') continue;
        const Chord& chord = chordOf(bars[row / 16]);
        int index = c - '0';
        int tone = index == 3 ? note(chord.tones[0]) + 12 : note(chord.tones[index]);
        place(p, row, channel, InstrumentBell, tone + 12 * octaves, volume);
    }
}

// An echo of one channel in another, softer and to the right; notes that would fall past the pattern are dropped.
void echo(Pattern& p, int from, int to, int delay, int volume) {
    for (int row = 0; row + delay < p.rowCount; ++row) {
        const Cell& source = p.at(row, from);
        if (source.note == 0) continue;
        Cell& target = p.at(row + delay, to);
        target.note = source.note;
        target.instrument = source.instrument;
        if (source.note != noteKeyOff) {
            target.volumeColumn = echoPlace;
            target.effect = effectSetVolume;
            target.effectParam = static_cast<uint8_t>(volume);
        }
    }
}

// The kick sounds on two channels at once: one voice of the mixer is not enough to carry it over the pads.
// Fills written later into the percussion channel take its place on their rows.
void drums(Pattern& p, const std::string& kick, const std::string& snare, const std::string& hat) {
    writeHits(p, ChKick, InstrumentKick, note("C-4"), kick);
    writeHits(p, ChPerc, InstrumentKick, note("C-4"), kick);
    writeHits(p, ChSnare, InstrumentSnare, note("C-4"), snare);
    writeHits(p, ChHat, InstrumentHat, note("C-4"), hat);
}

void crash(Pattern& p, int row, int volume = 64) { place(p, row, ChCymbal, InstrumentCymbal, note("C-4"), volume); }

// Open hats: the cymbal, tuned up and cut by a key-off a row later. They go in the percussion channel,
// between the doubled kicks, so that a crash in the cymbal channel rings on.
void openHats(Pattern& p, const std::string& hits) {
    int row = 0;
    for (char c : hits) {
        if (c == ' ') continue;
        if (c != '.') {
            place(p, row, ChPerc, InstrumentCymbal, note("G-4"), 7 * (c - '0'));
            if (row + 1 < 64 && p.at(row + 1, ChPerc).note == 0) keyOff(p, row + 1, ChPerc);
        }
        ++row;
    }
}

// ---- A minor: the music of play and of the menus ----

const Bars barsA = {"Am", "F", "C", "G"};
const Bars barsA2 = {"Am", "F", "C", "E"};
const Bars barsB = {"Dm", "G", "C", "Am"};
const Bars barsB2 = {"Dm", "G", "E", "E"};
const Bars barsBreak = {"F", "G", "Am", "Am"};
const Bars barsBreak2 = {"F", "G", "E", "E"};

const std::string kickDrive = four("x...x...x...x...");
const std::string snareBackbeat = four("....x.......x...");
const std::string hatOffbeat = four("..8...8...8...8.");
const std::string hatSixteenths = four("4.8.4.8.4.8.4.8.");
const std::string bassDrive = "R.O.R.O.R.O.R.O.";
const std::string bassPush = "R.RO.RR.O.R.RO.R";

const std::string themeA =
    "A-4 . . C-5 . . E-5 . A-5 . . G-5 . E-5 . . "
    "F-5 . . . E-5 . C-5 . . . A-4 . C-5 . . . "
    "G-5 . . E-5 . . C-5 . E-5 . . D-5 . C-5 . . "
    "D-5 . . . . . B-4 . . . . . off . . .";
const std::string themeA2 =
    "A-4 . . C-5 . . E-5 . A-5 . . G-5 . E-5 . . "
    "F-5 . . . A-5 . . . G-5 . F-5 . E-5 . . . "
    "E-5 . . C-5 . . G-4 . C-5 . . D-5 . E-5 . . "
    "E-5 . . . . . . . D-5 . . . B-4 . G#4 .";
const std::string themeB =
    "F-5 . . . E-5 . D-5 . . . A-4 . D-5 . F-5 . "
    "G-5 . . . F-5 . D-5 . . . B-4 . D-5 . G-5 . "
    "E-5 . . . D-5 . C-5 . . . G-4 . C-5 . E-5 . "
    "A-5 . . . . . . . G-5 . . . E-5 . . .";
const std::string themeB2 =
    "F-5 . . . E-5 . D-5 . . . A-4 . D-5 . F-5 . "
    "G-5 . . . F-5 . D-5 . . . B-4 . D-5 . G-5 . "
    "G#5 . . . B-5 . . . G#5 . E-5 . D-5 . B-4 . "
    "E-5 . . . . . . . . . . . off . . .";
const std::string counterA =
    "E-6 . . . . . . . . . . . D-6 . . . "
    "C-6 . . . . . . . . . . . A-5 . . . "
    "G-5 . . . . . . . C-6 . . . . . . . "
    "B-5 . . . . . . . D-6 . . . . . . .";
const std::string counterA2 =
    "E-6 . . . . . . . . . . . D-6 . . . "
    "C-6 . . . . . . . . . . . F-6 . . . "
    "E-6 . . . . . . . G-6 . . . . . . . "
    "G#5 . . . . . . . B-5 . . . . . . .";
const std::string counterB =
    "A-5 . . . . . . . F-5 . . . . . . . "
    "B-5 . . . . . . . G-5 . . . . . . . "
    "C-6 . . . . . . . E-6 . . . . . . . "
    "E-6 . . . . . . . C-6 . . . . . . .";
const std::string counterB2 =
    "A-5 . . . . . . . F-5 . . . . . . . "
    "B-5 . . . . . . . G-5 . . . . . . . "
    "B-5 . . . . . . . G#5 . . . . . . . "
    "E-6 . . . . . . . D-6 . . . . . . .";

void leadWithEcho(Pattern& p, const std::string& melody, int volume) {
    writeTrack(p, ChLead, InstrumentLead, melody);
    for (int row = 0; row < 64; ++row) {
        Cell& cell = p.at(row, ChLead);
        if (cell.note && cell.note != noteKeyOff) setVolume(cell, volume);
    }
    echo(p, ChLead, ChEcho, 3, volume * 5 / 8);
}

// Order 1: the groove alone.
Pattern groove() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatOffbeat);
    crash(p, 0);
    bass(p, barsA, bassDrive, 64);
    pads(p, barsA, 58);
    return p;
}

// Order 2: the groove with sixteenth hats and a bell arpeggio; ends on E to lead into the theme.
Pattern grooveArpeggio() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    bass(p, barsA2, bassDrive, 64);
    pads(p, barsA2, 56);
    arpeggio(p, ChArp, barsA2, "0.2.1.3.0.2.1.3.", 42, 1);
    writeHits(p, ChPerc, InstrumentSnare, note("C-4"), std::string(48, '.') + "........3.4.5.67");
    return p;
}

// Theme A, first statement and its answer.
Pattern themeAFirst() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatOffbeat);
    crash(p, 0, 48);
    bass(p, barsA, bassDrive, 64);
    pads(p, barsA, 52);
    leadWithEcho(p, themeA, 60);
    return p;
}

Pattern themeAAnswer() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatOffbeat);
    bass(p, barsA2, bassDrive, 64);
    pads(p, barsA2, 52);
    leadWithEcho(p, themeA2, 60);
    return p;
}

// Theme A again with the bell's counter-line; the answer ends in a snare fill.
Pattern themeACounter() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    crash(p, 0, 48);
    bass(p, barsA, bassPush, 64);
    pads(p, barsA, 50);
    leadWithEcho(p, themeA, 60);
    writeTrack(p, ChCounter, InstrumentBell, counterA);
    for (int row = 0; row < 64; ++row) if (p.at(row, ChCounter).note) setVolume(p.at(row, ChCounter), 34);
    return p;
}

Pattern themeACounterAnswer() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat.substr(0, 48) + "....x...x.x.xx.x", hatSixteenths);
    bass(p, barsA2, bassPush, 64);
    pads(p, barsA2, 50);
    leadWithEcho(p, themeA2, 60);
    writeTrack(p, ChCounter, InstrumentBell, counterA2);
    for (int row = 0; row < 64; ++row) if (p.at(row, ChCounter).note) setVolume(p.at(row, ChCounter), 34);
    writeHits(p, ChPerc, InstrumentKick, note("G-4"), std::string(56, '.') + "..6.5.4.");
    return p;
}

// Theme B: the sequence climbing through D minor and G.
Pattern themeBFirst() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    crash(p, 0, 48);
    bass(p, barsB, bassDrive, 64);
    pads(p, barsB, 52);
    leadWithEcho(p, themeB, 60);
    arpeggio(p, ChArp, barsB, "..2...3...2...1.", 38, 1);
    writeTrack(p, ChCounter, InstrumentBell, counterB);
    for (int row = 0; row < 64; ++row) if (p.at(row, ChCounter).note) setVolume(p.at(row, ChCounter), 30);
    return p;
}

// Theme B turning to E major, with a rising snare build.
Pattern themeBTurn() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat.substr(0, 48) + "x...x...x.x.xxxx", hatSixteenths);
    bass(p, barsB2, bassDrive, 64);
    pads(p, barsB2, 52);
    leadWithEcho(p, themeB2, 60);
    writeTrack(p, ChCounter, InstrumentBell, counterB2);
    for (int row = 0; row < 64; ++row) if (p.at(row, ChCounter).note) setVolume(p.at(row, ChCounter), 30);
    return p;
}

// Breakdown: no kick, long lead notes over sixteenth bells.
Pattern breakdown() {
    Pattern p = blank();
    drums(p, std::string(64, '.'), four("........4......."), hatOffbeat);
    crash(p, 0, 40);
    bass(p, barsBreak, "R.......r.......", 62);
    pads(p, barsBreak, 58, 16);
    arpeggio(p, ChArp, barsBreak, "0213", 40, 1);
    writeTrack(p, ChLead, InstrumentLead,
               "C-5v48 . . . . . . . . . . . A-4v44 . . . "
               "B-4v48 . . . . . . . . . . . D-5v44 . . . "
               "C-5v48 . . . . . . . . . . . . . . . "
               "E-5v48 . . . . . . . D-5v44 . . . C-5v44 . . .");
    echo(p, ChLead, ChEcho, 6, 20);
    return p;
}

// Breakdown build: the kick returns in eighths and the snare rolls up to the climax.
Pattern breakdownBuild() {
    Pattern p = blank();
    drums(p, std::string(32, '.') + "x.......x...x...x...x...x...x...",
          std::string(32, '.') + "....4.......5.......6...6...7.7.", hatOffbeat);
    writeTrack(p, ChPerc, InstrumentSnare,
               rests(56) + "C-4v20R93 C-4v24R93 C-4v28R93 C-4v32R93 C-4v36R93 C-4v40R93 C-4v44R93 C-4v48R93");
    bass(p, barsBreak2, "R.......r.......R.......r.......R.r.R.r.R.r.R.r.O.o.O.o.O.o.O.o.", 62);
    pads(p, barsBreak2, 58, 16);
    arpeggio(p, ChArp, barsBreak2, "0213", 40, 1);
    writeTrack(p, ChLead, InstrumentLead,
               "A-4v48 . . . . . . . C-5v44 . . . . . . . "
               "B-4v48 . . . . . . . D-5v44 . . . . . . . "
               "G#4v48 . . . . . . . B-4v44 . . . . . . . "
               "E-5v52 . . . . . . . . . . . off . . .");
    echo(p, ChLead, ChEcho, 6, 20);
    return p;
}

// Climax: theme A with everything: counter-line, sixteenth bells, open hats.
Pattern climax() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    openHats(p, four("..4...4...4...4."));
    crash(p, 0);
    bass(p, barsA, bassPush, 64);
    pads(p, barsA, 50, 16, 12);
    leadWithEcho(p, themeA, 64);
    arpeggio(p, ChCounter, barsA, "0213", 34, 1);
    return p;
}

Pattern climaxAnswer() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat, hatSixteenths);
    openHats(p, four("..4...4...4...4."));
    bass(p, barsA2, bassPush, 64);
    pads(p, barsA2, 50, 16, 12);
    leadWithEcho(p, themeA2, 64);
    arpeggio(p, ChCounter, barsA2, "0213", 34, 1);
    return p;
}

// Theme B's turn once more, with a tom fill into the climax.
Pattern themeBTurnFill() {
    Pattern p = blank();
    drums(p, kickDrive.substr(0, 48) + "x...x...x.......", snareBackbeat.substr(0, 48) + "....x...........",
          hatSixteenths);
    writeTrack(p, ChPerc, InstrumentKick, rests(56) + "C-5v50 . A#4v50 . G-4v54 . E-4v58 .");
    bass(p, barsB2, bassPush, 64);
    pads(p, barsB2, 52);
    leadWithEcho(p, themeB2, 62);
    writeTrack(p, ChCounter, InstrumentBell, counterB2);
    for (int row = 0; row < 64; ++row) if (p.at(row, ChCounter).note) setVolume(p.at(row, ChCounter), 32);
    return p;
}

// The end of play's loop: the drums thin out over the last bar and hand over to the quiet section.
Pattern playEnding() {
    Pattern p = blank();
    const Bars bars = {"F", "G", "Am", "E"};
    drums(p, kickDrive.substr(0, 48) + "x...............", snareBackbeat.substr(0, 48) + "................",
          hatSixteenths.substr(0, 48) + "2...2...2...2...");
    bass(p, bars, bassDrive.substr(0, 16) + bassDrive + bassDrive + "R.......r.....-.", 64);
    pads(p, bars, 54, 16);
    writeTrack(p, ChLead, InstrumentLead,
               "A-4v52 . . C-5 . . F-5 . . . E-5 . C-5 . . . "
               "D-5v52 . . B-4 . . G-4 . . . B-4 . D-5 . . . "
               "C-5v52 . . . . . B-4 . . . A-4 . . . . . "
               "B-4v48 . . . . . . . . . . . off . . .");
    for (int row = 0; row < 64; ++row) {
        Cell& cell = p.at(row, ChLead);
        if (cell.note && cell.note != noteKeyOff && cell.volumeColumn == 0) setVolume(cell, 52);
    }
    echo(p, ChLead, ChEcho, 3, 26);
    return p;
}

// Order 17, where the menus begin: pads and a slow bell arpeggio, long bass notes.
Pattern menuOpening() {
    Pattern p = blank();
    pads(p, barsA, 60, 16);
    bass(p, barsA, "R.............-.", 56);
    arpeggio(p, ChArp, barsA, "0...2...1...3...", 42, 1);
    return p;
}

// The bell plays theme A's outline, soft hats come in.
Pattern menuMelody() {
    Pattern p = blank();
    writeHits(p, ChHat, InstrumentHat, note("C-4"), four("..3...3...3...3."));
    pads(p, barsA2, 60, 16);
    bass(p, barsA2, "R.......r.....-.", 56);
    arpeggio(p, ChArp, barsA2, "0...2...1...3...", 38, 1);
    writeTrack(p, ChCounter, InstrumentBell,
               "A-5v40 . . . . . . . E-5v34 . . . . . . . "
               "F-5v40 . . . . . . . C-5v34 . . . . . . . "
               "G-5v40 . . . . . . . E-5v34 . . . . . . . "
               "G#5v40 . . . . . . . B-5v34 . . . . . . .");
    return p;
}

// The beat returns in half time under theme B on the bell.
Pattern menuRise() {
    Pattern p = blank();
    drums(p, four("x.......x......."), std::string(64, '.'), hatOffbeat);
    pads(p, barsB, 58, 16);
    bass(p, barsB, "R.O.R.O.R.O.R.O.", 58);
    arpeggio(p, ChArp, barsB, "0.2.1.3.0.2.1.3.", 38, 1);
    writeTrack(p, ChCounter, InstrumentBell, themeB);
    for (int row = 0; row < 64; ++row) if (p.at(row, ChCounter).note == noteKeyOff) p.at(row, ChCounter) = Cell{};
    for (int row = 0; row < 64; ++row) if (p.at(row, ChCounter).note) setVolume(p.at(row, ChCounter), 36);
    return p;
}

// Full drums and a snare roll into order 1; the last row jumps back to order 1.
Pattern menuBuild() {
    Pattern p = blank();
    drums(p, kickDrive, snareBackbeat.substr(0, 48) + "5...5...6.6.7.7.", hatSixteenths);
    writeTrack(p, ChPerc, InstrumentSnare,
               rests(56) + "C-4v24R93 C-4v28R93 C-4v32R93 C-4v36R93 C-4v40R93 C-4v44R93 C-4v48R93 C-4v52R93");
    writeTrack(p, ChCounter, 0, rests(63) + ".B01");
    pads(p, barsB2, 54);
    bass(p, barsB2, bassDrive.substr(0, 16) + bassDrive + bassDrive + "R.O.R.O.R.O.R..-", 62);
    leadWithEcho(p, themeB2, 52);
    return p;
}

// ---- C major: the closing piece, in half time ----

const Bars barsC = {"C", "G", "Am", "F"};
const Bars barsC2 = {"F", "G", "Em", "Am"};
const Bars barsC3 = {"F", "G", "C", "Am"};
const Bars barsC4 = {"F", "G", "C", "G"};
const std::string kickHalf = four("x.........x.....");
const std::string snareHalf = four("........x.......");

Pattern closingIntro() {
    Pattern p = blank();
    drums(p, kickHalf, snareHalf, hatOffbeat);
    crash(p, 0, 40);
    pads(p, barsC, 58, 16);
    bass(p, barsC, "R.....O.....R...", 60);
    arpeggio(p, ChArp, barsC, "0.1.2.3.2.1.0.2.", 40, 1);
    return p;
}

Pattern closingTheme() {
    Pattern p = blank();
    drums(p, kickHalf, snareHalf, hatOffbeat);
    pads(p, barsC, 54, 16);
    bass(p, barsC, "R.....O.....R...", 60);
    leadWithEcho(p,
                 "G-5 . . . . . E-5 . . . G-5 . C-6 . . . "
                 "B-5 . . . . . . . A-5 . G-5 . D-5 . . . "
                 "C-6 . . . . . A-5 . . . E-5 . . . A-5 . "
                 "G-5 . . . . . F-5 . . . E-5 . . . . .",
                 58);
    arpeggio(p, ChArp, barsC, "..2...3...2...1.", 36, 1);
    return p;
}

Pattern closingThemeTwo() {
    Pattern p = blank();
    drums(p, kickHalf, snareHalf, hatSixteenths);
    pads(p, barsC2, 54, 16);
    bass(p, barsC2, "R.....O.....R.o.", 60);
    leadWithEcho(p,
                 "A-5 . . . . . C-6 . . . A-5 . F-5 . . . "
                 "G-5 . . . . . D-5 . . . G-5 . B-5 . . . "
                 "B-5 . . . . . G-5 . . . E-5 . B-4 . . . "
                 "C-6 . . . . . . . B-5 . . . A-5 . . .",
                 58);
    writeTrack(p, ChCounter, InstrumentBell,
               "C-5v30 . . . . . . . F-5v26 . . . . . . . "
               "D-5v30 . . . . . . . G-5v26 . . . . . . . "
               "E-5v30 . . . . . . . G-5v26 . . . . . . . "
               "E-5v30 . . . . . . . C-5v26 . . . . . . .");
    return p;
}

Pattern closingBridge() {
    Pattern p = blank();
    drums(p, four("x.....x...x....."), snareHalf, hatSixteenths);
    crash(p, 0, 44);
    pads(p, barsC3, 56, 16, 12);
    bass(p, barsC3, "R.....O.....R.O.", 62);
    leadWithEcho(p,
                 "F-6 . . . E-6 . C-6 . . . . . A-5 . . . "
                 "D-6 . . . . . B-5 . . . G-5 . . . . . "
                 "E-6 . . . D-6 . C-6 . . . G-5 . . . . . "
                 "A-5 . . . . . . . . . . . off . . .",
                 56);
    arpeggio(p, ChArp, barsC3, "0213", 34, 1);
    return p;
}

// The close of the closing loop: ends on G and jumps back to its own start (order 22).
Pattern closingTurn() {
    Pattern p = blank();
    drums(p, kickHalf, snareHalf.substr(0, 48) + "........x...5.6.", hatSixteenths);
    pads(p, barsC4, 56, 16);
    bass(p, barsC4, std::string("R.....O.....R.O.") + "R.....O.....R.O." + "R.....O.....R.O." + "R.....O.....R.-.",
         56);
    leadWithEcho(p,
                 "A-5 . . . G-5 . F-5 . . . A-5 . C-6 . . . "
                 "B-5 . . . . . D-6 . . . B-5 . G-5 . . . "
                 "C-6 . . . . . . . . . . . E-6 . . . "
                 "D-6 . . . . . . . . . . . off . . .",
                 58);
    arpeggio(p, ChArp, barsC4, four("0.1.2.3.2.1.0.2.").substr(0, 48) + "0.1.2.3.........", 36, 1);
    writeTrack(p, ChPerc, 0, rests(63) + ".B16");
    return p;
}

}  // namespace

void writeScore(ModuleDraft& module) {
    module.speed = 6;
    module.bpm = 125;
    module.restartPosition = 0;

    std::vector<Pattern>& patterns = module.patterns;
    patterns.clear();
    patterns.push_back(blank(1));  // 0: one row, no notes: the lead-in of both pieces
    auto add = [&](Pattern p) {
        patterns.push_back(std::move(p));
        return static_cast<uint8_t>(patterns.size() - 1);
    };
    uint8_t groove1 = add(groove()), groove2 = add(grooveArpeggio());
    uint8_t a1 = add(themeAFirst()), a2 = add(themeAAnswer());
    uint8_t a3 = add(themeACounter()), a4 = add(themeACounterAnswer());
    uint8_t b1 = add(themeBFirst()), b2 = add(themeBTurn());
    uint8_t break1 = add(breakdown()), break2 = add(breakdownBuild());
    uint8_t climax1 = add(climax()), climax2 = add(climaxAnswer());
    uint8_t b3 = add(themeBTurnFill()), ending = add(playEnding());
    uint8_t menu1 = add(menuOpening()), menu2 = add(menuMelody()), menu3 = add(menuRise()), menu4 = add(menuBuild());
    uint8_t c1 = add(closingIntro()), c2 = add(closingTheme()), c3 = add(closingThemeTwo());
    uint8_t c4 = add(closingBridge()), c5 = add(closingTurn());
    while (patterns.size() < 32) patterns.push_back(blank());  // stored empty, never ordered

    module.orders = {0,
                     groove1, groove2, a1, a2, a3, a4, b1, b2, b1, break1, break2, climax1, climax2, b3, climax1, ending,
                     menu1, menu2, menu3, menu4,
                     0,
                     c1, c2, c3, c2, c4, c1, c3, c2, c5};
}

}  // namespace compose
