/*
 * Turns the hand-written tracker notation into pattern cells. writeTrack splits a track at
 * whitespace and gives each token to parseToken, which reads an optional note or key-off, then an
 * optional volume, then an optional three-character effect. writeHits places one percussion note
 * per non-dot character. Both walk rows from startRow and throw std::runtime_error on malformed
 * input or on running past rowCount; rows already written by that call stay in the pattern.
 * noteNumber is the note table both the parser and callers share.
 */
#include "notation.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace compose {

namespace {

// Only upper-case hex letters are accepted, so "a04" throws.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw std::runtime_error(std::string("not a hex digit: ") + c);
}

// Effect numbers of the format: digits 0..9, then letters from A = 10.
int effectNumber(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    throw std::runtime_error(std::string("not an effect: ") + c);
}

// The token is never empty here, since it comes from stream extraction. A note takes the track's
// instrument; key-off and dot tokens leave the instrument at 0.
Cell parseToken(const std::string& token, int instrument)
{
    Cell cell;
    size_t at = 0;
    if (token[0] == '.') {
        at = 1;
    } else if (token.compare(0, 3, "off") == 0) {
        cell.note = noteKeyOff;
        at = 3;
    } else {
        // A note token shorter than three characters gives a substring that noteNumber rejects, so
        // it throws below.
        cell.note = static_cast<uint8_t>(noteNumber(token.substr(0, 3)));
        if (cell.note == 0)
            throw std::runtime_error("bad note: " + token);
        cell.instrument = static_cast<uint8_t>(instrument);
        at = 3;
    }
    // Exactly two decimal digits follow the 'v', stored as 0x10 plus the value: "v32" becomes
    // 0x30, "v64" 0x50.
    if (at < token.size() && token[at] == 'v') {
        if (at + 3 > token.size() || !isdigit(token[at + 1]) || !isdigit(token[at + 2]))
            throw std::runtime_error("bad volume: " + token);
        int volume = (token[at + 1] - '0') * 10 + (token[at + 2] - '0');
        if (volume > 64)
            throw std::runtime_error("volume above 64: " + token);
        cell.volumeColumn = static_cast<uint8_t>(0x10 + volume);
        at += 3;
    }
    // Whatever is left must be exactly one effect character and two hex digits: "A04" gives effect
    // 10, parameter 0x04.
    if (at < token.size()) {
        if (at + 3 != token.size())
            throw std::runtime_error("bad effect: " + token);
        cell.effect = static_cast<uint8_t>(effectNumber(token[at]));
        cell.effectParam = static_cast<uint8_t>(hexDigit(token[at + 1]) * 16 + hexDigit(token[at + 2]));
    }
    return cell;
}

} // namespace

// Result is 1 + octave × 12 + semitone: "C-4" is 1 + 48 + 0 = 49, "B-7" is 1 + 84 + 11 = 96.
// Octave 8 is rejected, so no note reaches 97, the key-off value.
int noteNumber(const std::string& text)
{
    static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (text.size() != 3 || text[2] < '0' || text[2] > '7')
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (text.compare(0, 2, names[i]) == 0)
            return 1 + (text[2] - '0') * 12 + i;
    }
    return 0;
}

void writeTrack(Pattern& pattern, int channel, int instrument, const std::string& track, int startRow)
{
    std::istringstream in(track);
    std::string token;
    int row = startRow;
    // Each token takes one row, dots included.
    while (in >> token) {
        if (row >= pattern.rowCount)
            throw std::runtime_error("track runs past the pattern: " + track);
        Cell cell = parseToken(token, instrument);
        // A bare "." leaves the cell as another call wrote it; any other token replaces the whole
        // cell, so ".v32" also clears a note already there.
        if (token != ".")
            pattern.at(row, channel) = cell;
        ++row;
    }
}

// Spaces are skipped without using a row; dots use a row but leave the cell alone.
void writeHits(Pattern& pattern, int channel, int instrument, int note, const std::string& hits, int startRow)
{
    int row = startRow;
    for (char c : hits) {
        if (c == ' ')
            continue;
        if (row >= pattern.rowCount)
            throw std::runtime_error("hits run past the pattern: " + hits);
        if (c != '.') {
            // A digit d gives volume 7 × d ('9' is 63). 'x' gives 64, written as an empty volume
            // column so the sample's own volume applies.
            int volume = (c == 'x') ? 64 : (c >= '1' && c <= '9') ? 7 * (c - '0') : -1;
            if (volume < 0)
                throw std::runtime_error(std::string("bad hit: ") + c);
            // Only note, instrument and volume are set; an effect already in the cell stays.
            Cell& cell = pattern.at(row, channel);
            cell.note = static_cast<uint8_t>(note);
            cell.instrument = static_cast<uint8_t>(instrument);
            cell.volumeColumn = volume == 64 ? 0 : static_cast<uint8_t>(0x10 + volume);
        }
        ++row;
    }
}

} // namespace compose
