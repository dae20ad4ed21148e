// Helpers shared by the row tick and the later ticks of the player.
#pragma once

#include "music/player.h"

// The cells of the current row, channelCount of them. An order that names no
// pattern of the song, or a row past the pattern's end, reads as empty cells.
const PatternCell* currentRowCells(const Song* song);

// Rows of the pattern at an order; 1 for an order that names no pattern.
int32_t orderRowCount(const Song* song, int32_t order);

// The channel's instrument and, for its note, the sample; emptyInstrument and
// emptySample when the song has no such instrument or slot.
void lookUpInstrument(const Song* song, const Channel& channel, const Instrument*& instrument, const Sample*& sample);

// Later ticks of A, 5 and 6.
void volumeSlideStep(Channel& channel);
