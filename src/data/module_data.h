// The game's music: an Extended Module (XM) file carried inside the program.
// The bytes come from src/data/module.xm, which tools/compose (bounzer-compose) writes; the build turns
// that file into this array. Read-only, shared by every thread.
#pragma once

#include <cstdint>

extern const uint8_t moduleData[];
constexpr int moduleSize = 48326; // bytes
