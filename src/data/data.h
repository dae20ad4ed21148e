// What the program carries inside it: everything it shows or plays that is
// data rather than code. Nothing here depends on any other part.
//
//  - data/font.h: the 53-glyph bitmap font and its glyph numbering.
//  - data/captions.h: every text shown, as glyph strings; the menu lines are
//    the only captions rewritten at run time.
//  - data/effect_voices.h: the parameter records of the six sound effects.
//  - data/module_data.h: the music, an XM module embedded at build time.
//
// All of it is constant and readable from any thread, except the menu lines
// (see captions.h).
#pragma once

#include "data/captions.h"
#include "data/effect_voices.h"
#include "data/font.h"
#include "data/module_data.h"
