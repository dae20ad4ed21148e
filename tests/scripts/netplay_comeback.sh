#!/usr/bin/env bash
# Joining a shared game as it runs, through one relay on 127.0.0.1: a site
# killed mid-game joins the room again with the same code, takes its player
# back from the computer and steers it, and every site ends on the same hash;
# a site that joins a game with no player to take watches it, and from the
# frame it caught up to its picture is the players' frame for frame.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/netplay_room.sh"
startRelay relay --delay 5 --jitter 5

frames=1100
hostInput 1050 > "$work/host.txt"
mouseInput 2 1080 > "$work/guest.txt"

# The guest is killed once it has shown frame 300 and comes back at once.
site back-host / --rollback --frames $frames --input "$work/host.txt" --moves "$work/back-host.moves" \
  --record "$work/back.bzroom"
host=$sitePid
room=$(roomOf back-host) || fail "back: the host made no room"
site back-guest "/$room" --rollback --frames $frames --input "$work/guest.txt"
guest=$sitePid
waitForLine "$work/back-guest.txt" "^frame=300 " > /dev/null || fail "back: the guest never reached frame 300"
kill -KILL "$(pgrep -P "$guest")" # the capture itself, not the timeout that runs it
wait "$guest" 2> /dev/null || true
site back-again "/$room" --rollback --frames $frames --input "$work/guest.txt"
again=$sitePid
wait "$host" || fail "back: the host ended with $?"
wait "$again" || fail "back: the guest that came back ended with $?"
seat=$(grep -oE "^caught up [0-9]+" "$work/back-again.out" | grep -oE '[0-9]+$') || fail "back: the guest did not catch up"
[ "$seat" -gt 300 ] && [ "$seat" -lt 950 ] || fail "back: caught up to frame $seat"
for s in host again; do
  [ "$(figure "back-$s" frames)" -eq $frames ] || fail "back: the $s stopped early"
  tail -n 1 "$work/back-$s.txt" | grep -q " control=0,2,[0-9]$" || fail "back: the guest's player is not its own again on the $s's screen"
done
[ "$(figure back-host hash)" = "$(figure back-again hash)" ] || fail "back: the two differ at frame $(figure back-host hash-frame)"
# The computer's play shows nothing of the guest's mouse; once the player is
# back, its paddles start to move again and again as the guest's mouse does.
moves=$(awk -v from=$((seat + 30)) '$1 == "moved" && $2 == 1 && $3 > from' "$work/back-host.moves" | wc -l)
[ "$moves" -ge 5 ] || fail "back: the guest's steering shows $moves times on the host's screen after frame $seat"
# The host's record of the game plays back with the hashes it had, the
# guest's player the computer's while it was away and its own after.
timeout 120 "$build/bounzer-capture" --replay "$work/back.bzroom" --trace "$work/back-replay.txt" \
  > "$work/back-replay.out" 2> "$work/back-replay.err" || fail "back: the host's record did not play back alike"
grep -q " control=0,3,[0-9]$" "$work/back-replay.txt" || fail "back: the record has not the computer playing for the guest"
tail -n 1 "$work/back-replay.txt" | grep -q " control=0,2,[0-9]$" || fail "back: the record ends without the guest's player"
echo "back: the guest came back at frame $seat, steered ($moves moves on the host's screen) and both end on one hash"

# Two sites that wait for every input run unpaced; a third joins once the
# host has shown frame 700.
frames=1200
hostInput 1150 > "$work/host-long.txt"
mouseInput 2 1180 > "$work/guest-long.txt"
site watch-host / --frames $frames --input "$work/host-long.txt"
host=$sitePid
room=$(roomOf watch-host) || fail "watch: the host made no room"
site watch-guest "/$room" --frames $frames --input "$work/guest-long.txt"
guest=$sitePid
waitForLine "$work/watch-host.txt" "^frame=700 " > /dev/null || fail "watch: the host never reached frame 700"
site watch-watcher "/$room" --frames $frames --record "$work/watched.bzroom"
watcher=$sitePid
wait "$host" || fail "watch: the host ended with $?"
wait "$guest" || fail "watch: the guest ended with $?"
wait "$watcher" || fail "watch: the watcher ended with $?"
from=$(grep -oE "^caught up [0-9]+" "$work/watch-watcher.out" | grep -oE '[0-9]+$') || fail "watch: the watcher did not catch up"
[ "$from" -ge 700 ] && [ "$from" -lt $frames ] || fail "watch: caught up to frame $from"
[ "$(wc -l < "$work/watch-watcher.txt")" -eq $((frames - from)) ] || fail "watch: the watcher wrote $(wc -l < "$work/watch-watcher.txt") frames from $from"
tail -n +$((from + 1)) "$work/watch-host.txt" | cmp -s - "$work/watch-watcher.txt" || fail "watch: the watcher's frames differ from the host's"
cmp -s "$work/watch-host.txt" "$work/watch-guest.txt" || fail "watch: the guest's frames differ from the host's"
[ "$(figure watch-host hash)" = "$(figure watch-watcher hash)" ] || fail "watch: the watcher's game differs at frame $(figure watch-host hash-frame)"
grep -q "level=1 score=" "$work/watch-watcher.txt" || fail "watch: the watcher saw no game"
# What the watcher kept plays back as the whole game the players played.
timeout 120 "$build/bounzer-capture" --replay "$work/watched.bzroom" --trace "$work/watched-replay.txt" \
  > "$work/watched-replay.out" 2> "$work/watched-replay.err" || fail "watch: the watcher's record did not play back alike"
cmp -s "$work/watch-host.txt" "$work/watched-replay.txt" || fail "watch: the watcher's record plays back otherwise than the game went"
echo "watch: the watcher's record plays back the whole game frame for frame"
echo "watch: joined at frame $from, then showed the players' $((frames - from)) frames exactly"
