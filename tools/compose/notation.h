// A small tracker notation for writing patterns by hand.
//
// A track is a string of whitespace-separated tokens, one per row:
//   .          nothing on this row
//   C-4, F#5   a note (octaves 0..7) with the track's instrument
//   off        key-off
// A token may go on with a volume "v" and two decimal digits (v00..v64), then with an effect of three
// characters: the effect's letter or digit and two hex digits ("A04", "B01", "437", "R03"). A token that
// is only a volume or an effect starts with a dot: ".v32", ".A04".
//
// A hit line is one character per row for percussion: "." nothing, "1".."9" the note at volume 7 × digit,
// "x" the note at its sample's own volume; spaces are ignored, so bars can be set apart.
#pragma once

#include <string>

#include "module_writer.h"

namespace compose {

// Note number of "C-4" (49), "C#4", ... or 0 when the text is not a note.
int noteNumber(const std::string& text);
// Writes a track into channel from startRow on; notes get `instrument`. Throws on a malformed token or when
// the track runs past the pattern.
void writeTrack(Pattern& pattern, int channel, int instrument, const std::string& track, int startRow = 0);
// Writes a hit line of `note` with `instrument` into channel from startRow on.
void writeHits(Pattern& pattern, int channel, int instrument, int note, const std::string& hits, int startRow = 0);

} // namespace compose
