#!/usr/bin/env bash
# Every wall's hit sounds at its own pitch: in the computer's rallies of the
# intro and the automatic play that follows, each hit's playback rate, as the
# capture's sound device was last told it, is 44100 + 2000 x the wall hit, and
# all six walls are hit. The wall is the one whose plane the ball has just
# passed (by more than 0.9 from the centre on exactly one axis: positive x is
# wall 0, negative x wall 1, then y, then z).
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/scratch.sh"

"$build/bounzer-capture" --frames 1500 --trace "$work/trace.txt"

awk '
  function field(name,   i, kv) {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
  }
  {
    rate = field("hitrate")
    if (rate == "-") next
    split(field("ball"), b, ",")
    wall = -1; walls = 0
    for (a = 1; a <= 3; a++) {
      if (b[a] > 0.9) { wall = 2 * (a - 1); walls++ }
      if (b[a] < -0.9) { wall = 2 * (a - 1) + 1; walls++ }
    }
    if (walls != 1) { unclear++; next }
    hits++
    if (rate != 44100 + 2000 * wall) {
      print "a hit on wall " wall " played at " rate " Hz, expected " 44100 + 2000 * wall " (" $1 ")"
      bad = 1
    }
    seen[wall]++
  }
  END {
    if (bad) exit 1
    for (w = 0; w < 6; w++) if (!(w in seen)) { print "no hit on wall " w " in " hits " hits"; exit 1 }
    printf "%d hits on all six walls at their own rates (%d at a corner left out)\n", hits, unclear
  }
' "$work/trace.txt"
