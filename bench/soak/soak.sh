#!/usr/bin/env bash
# One hour of game time in bounzer-capture with random keys and mouse moves:
# the state must stay sane (checked from the trace) and memory flat (peak
# resident memory after a short run against after the whole hour).
# Usage: soak.sh BUILD-DIR [FRAME-MS]   (64 ms frames: 56,250 frames)
set -euo pipefail
build=$(cd "$1" && pwd)
frameMs=${2:-64}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/display.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=$((3600 * 1000 / frameMs))

# Random input from a fixed seed: keys pressed and released, mouse moves, now
# and then Enter (which walks through every menu phase, the goodbye included).
# Escape is left out: during the goodbye it ends the program, as it should.
awk -v frames="$frames" 'BEGIN {
  srand(7); n = split("Return Left Up Right Down 1 2 3 4 a d s w", keys, " ")
  for (f = 1; f < frames; f += 1 + int(rand() * 20)) {
    r = rand()
    if (r < 0.3) printf "%d mouse %d %d\n", f, int(rand() * 81) - 40, int(rand() * 61) - 30
    else { k = keys[1 + int(rand() * n)]
           printf "%d down %s\n%d up %s\n", f, k, f + 1 + int(rand() * 10), k }
  }
}' | sort -n -s -k1,1 > "$work/input.txt"

run() { # FRAMES -> peak resident kB
  /usr/bin/time -f '%M' -o "$work/mem" "$build/bounzer-capture" --frames "$1" --frame-ms "$frameMs" \
    --input "$work/input.txt" --trace "$work/trace.txt"
  cat "$work/mem"
}
short=$(run $((frames / 20)))
long=$(run "$frames")

awk -v frames="$frames" '
  function field(name,   i, kv) { for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] } }
  {
    split(field("ball"), b, ",")
    for (i = 1; i <= 3; i++) {
      if (b[i] != b[i] + 0 || b[i] > 1.2 || b[i] < -1.2) { print "ball out of the arena at line " NR ": " $0; exit 1 }
    }
    split(field("score"), s, ",")
    for (i = 1; i <= 3; i++) if (s[i] < 0 || s[i] > 100000) { print "score out of range at line " NR; exit 1 }
    levels[field("level")]++
  }
  END {
    if (NR != frames) { print "trace has " NR " lines, expected " frames; exit 1 }
    printf "phases seen:"; for (l in levels) printf " %s (%d frames)", l, levels[l]; print ""
  }' "$work/trace.txt"
echo "peak resident memory: $short kB after $((frames / 20)) frames, $long kB after $frames frames"
awk -v a="$short" -v b="$long" 'BEGIN { exit !(b < a * 1.1 + 4096) }' || { echo "memory grew"; exit 1; }
echo "soak passed: one hour of game time at $frameMs ms frames"
