/*
 * Defines the two shared empty records that song.h declares.
 */
#include "music/song.h"

// Empty braces zero every field, leaving data null and length 0.
const Sample emptySample{};
const Instrument emptyInstrument{};
