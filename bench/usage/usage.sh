#!/usr/bin/env bash
# CPU use and peak memory of the real game on a virtual display: 20 s of play
# after the intro, then 20 s in the main menu. Prints the share of one core and
# the peak resident memory. Usage: usage.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/display.sh"
"$build/bounzer" &
pid=$!
trap 'kill $pid 2> /dev/null || true; wait $pid 2> /dev/null || true' EXIT
wid=$(timeout 30 xdotool search --sync --name '^Bounzer$' | head -n 1)
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
measure() { # LABEL SECONDS
  local before after
  before=$(cpu)
  sleep "$2"
  after=$(cpu)
  awk -v a="$after" -v b="$before" -v t="$ticks" -v s="$2" -v l="$1" \
    'BEGIN { printf "  %-6s %5.1f %% of one core\n", l, 100 * (a - b) / t / s }'
}
echo "CPU use of bounzer (software OpenGL; Present paces to 60 Hz where there is no vsync)"
sleep 14 # the intro ends after about 8 s, then the camera zooms in
measure play 20
xdotool windowfocus --sync "$wid" 2> /dev/null || true
xdotool key Return
sleep 2
measure menu 20
echo "  peak memory: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$pid/status") resident"
