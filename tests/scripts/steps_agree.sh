#!/usr/bin/env bash
# The plain step gives one game whatever happens around it: going back 1 to 8
# frames and stepping them again gives the straight run's state hashes, and
# the rules built for a processor with fused multiply-adds (-march=x86-64-v3)
# give the default build's, over 60,000 frames of menus and play with game
# overs.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bounzer-steps" hashes --frames 60000 > "$work/straight.txt" 2> "$work/log"
grep -q "game overs" "$work/log" && ! grep -q " 0 game overs" "$work/log" || { cat "$work/log"; echo "no game over in the run"; exit 1; }
"$build/bounzer-steps" hashes --frames 60000 --rewind > "$work/rewound.txt" 2> /dev/null
cmp "$work/straight.txt" "$work/rewound.txt" || { echo "going back and stepping again gave other hashes"; exit 1; }
echo "stepping again after going back gives the straight run's $(wc -l < "$work/straight.txt") hashes ($(cat "$work/log"))"
if [ ! -x "$build/bounzer-steps-v3" ]; then
  echo "no -march=x86-64-v3 build here: that part is left out"
elif ! grep -qw fma /proc/cpuinfo || ! grep -qw avx2 /proc/cpuinfo; then
  echo "this processor has no FMA or AVX2: the -march=x86-64-v3 build cannot run here"
else
  "$build/bounzer-steps-v3" hashes --frames 60000 > "$work/v3.txt" 2> /dev/null
  cmp "$work/straight.txt" "$work/v3.txt" || { echo "the -march=x86-64-v3 build steps another game"; exit 1; }
  echo "the -march=x86-64-v3 build gives the same hashes"
fi
