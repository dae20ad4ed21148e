// The rules' build id: 64 bits of a SHA-256 over the sources that decide the
// state of play and the compile flags that keep their arithmetic exact
// (src/game/rules_id.cmake lists both). Two builds with the same id step the
// same state from the same inputs, natively and in the browser alike, so a
// replay or a peer of another id is refused rather than played out of step.
// The id does not depend on the compiler, the build type or the source path.
#pragma once

#include <cstdint>

uint64_t rulesBuildId();
