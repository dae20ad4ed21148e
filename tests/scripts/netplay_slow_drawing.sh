#!/usr/bin/env bash
# A desktop site (bounzer --join) whose drawing is held to 5 pictures a second
# still steps its shared game on the clock: over seconds of play it shows about
# 5 pictures a second yet steps well over 40 frames a second of wall time (60
# when the machine keeps up), where drawing each frame it steps would make 5.
# The bounds are wide: what is checked is that frames are not tied to
# pictures, not how fast the machine is.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/netplay_room.sh"
"$build/bounzer" --help | grep -q -- --join || { echo "skipped: a build without --join"; exit 77; }
startRelay relay

BOUNZER_PICTURES_PER_SECOND=5 timeout 300 "$build/bounzer" --window --join "ws://127.0.0.1:$port/" \
  > "$work/site.out" 2> "$work/site.err" &
pids+=($!)
waitForLine "$work/site.out" "^bounzer: room " > /dev/null || fail "the site printed no room"
# Alone in its room, the host begins the game with Enter.
for _ in $(seq 10); do
  wid=$(timeout 30 xdotool search --sync --name '^Bounzer$' | head -n 1)
  xdotool windowfocus --sync "$wid" 2> /dev/null || true
  xdotool key Return
  waitForLineSeconds=3 waitForLine "$work/site.out" "^bounzer: pace " > /dev/null && break
done
# Three seconds of play, however long the machine takes to get there.
line=$(waitForLine "$work/site.out" "^bounzer: pace .* ms=([3-9][0-9]{3}|[0-9]{5,}) ") || fail "no pace after 3 s of play"
frames=$(sed -E 's/.* frames=([0-9]+) .*/\1/' <<< "$line")
ms=$(sed -E 's/.* ms=([0-9]+) .*/\1/' <<< "$line")
pictures=$(sed -E 's/.* pictures=([0-9]+).*/\1/' <<< "$line")
echo "held to 5 pictures a second: $frames frames and $pictures pictures in $ms ms"
[ $((pictures * 1000)) -le $((ms * 6)) ] || fail "the drawing was not held: $pictures pictures in $ms ms"
[ $((frames * 1000)) -ge $((ms * 40)) ] || fail "the game went at the pace of its pictures: $frames frames in $ms ms"
echo "a site drawing 5 pictures a second stepped $((frames * 1000 / ms)) frames a second"
