// The eight instruments of the game's music, each with one sample synthesised here.
#pragma once

#include "module_writer.h"

namespace compose {

// Instrument numbers as the pattern cells name them.
enum InstrumentNumber {
    InstrumentKick = 1,
    InstrumentSnare,
    InstrumentHat,
    InstrumentBass,
    InstrumentPad,
    InstrumentLead,
    InstrumentBell,
    InstrumentCymbal,
};

// noiseFrames: length of the cymbal's noise sample, the one length the generator tunes to reach the file size.
std::vector<InstrumentDraft> makeInstruments(int noiseFrames);

} // namespace compose
