// The game's music: the patterns and the order list of the module.
#pragma once

#include "module_writer.h"

namespace compose {

// Fills patterns, orders, speed and tempo of the module; instruments are left to the caller.
void writeScore(ModuleDraft& module);

} // namespace compose
