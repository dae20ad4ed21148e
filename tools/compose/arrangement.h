// Helpers that write parts into a pattern from compact strings: one chord name per bar drives the pads,
// the bass and the arpeggios; hit lines drive the drums; melodies use the notation of notation.h.
// A pattern here is 64 rows (four bars of sixteenths) unless made otherwise with blank().
#pragma once

#include <string>
#include <vector>

#include "module_writer.h"

namespace compose {

// Channel roles. The snare and the closed hats share a channel (a hat never falls on a snare, and the
// snare has died away by the next hat). The bass and the kick each sound on two channels at once: the mixer
// gives one voice at most an eighth of full scale, too little to carry them over the pads. The pads
// alternate between two groups of three channels bar by bar, so that the release of one chord overlaps the
// attack of the next. The percussion channel doubles the kick and carries the fills.
enum Channel {
    ChKick,
    ChSnare,
    ChBassDouble,
    ChCymbal,
    ChBass,
    ChLead,
    ChEcho,
    ChArp,
    ChCounter,
    ChPadA,
    ChPadB = 12,
    ChPerc = 15,
};

using Bars = std::vector<std::string>; // one chord name per bar: Am F C G E Dm Em

int note(const char* text); // note number of "C-4" and the like
Pattern blank(int rows = 64);
std::string rests(int n);                 // n empty rows of a track
std::string four(const std::string& bar); // a bar four times
void setVolume(Cell& cell, int volume);   // 0..64; 64 leaves the column empty (the sample's own volume)
void place(Pattern& p, int row, int channel, int instrument, int noteNumber, int volume);
void keyOff(Pattern& p, int row, int channel);

// One chord per bar. hold: rows the chord sounds before its key-off; 16 releases it as the next chord
// starts, the last bar's chord on the pattern's last row. transpose: semitones.
void pads(Pattern& p, const Bars& bars, int volume, int hold = 15, int transpose = 0);
// Bass line from a rhythm of 16 characters per bar (or 64): R root, O octave, 5 fifth, 7 minor seventh,
// lower case for a softer note, - key-off, . nothing.
void bass(Pattern& p, const Bars& bars, const std::string& rhythm, int volume);
// Arpeggio on the bell over each bar's chord: digits 0..2 pick the chord tones, 3 the lowest tone an octave
// up; `octaves` lifts the voicing. A figure of 1, 2, 4, 8, 16, 32 or 64 steps, repeated.
void arpeggio(Pattern& p, int channel, const Bars& bars, const std::string& figure, int volume, int octaves);
// An echo of one channel in another, `delay` rows later, softer and to the right.
void echo(Pattern& p, int from, int to, int delay, int volume);
// Kick, snare and closed hats from hit lines; the snare's hits replace the hats on their rows.
void drums(Pattern& p, const std::string& kick, const std::string& snare, const std::string& hat);
void crash(Pattern& p, int row, int volume = 64);
// Open hats: the cymbal tuned up and cut by a key-off a row later, in the percussion channel.
void openHats(Pattern& p, const std::string& hits);
// The lead melody at one volume, with its echo three rows later.
void leadWithEcho(Pattern& p, const std::string& melody, int volume);
// A counter-line on the bell at one volume; key-offs are dropped (the bell dies away by itself).
void counterLine(Pattern& p, const std::string& melody, int volume);

} // namespace compose
