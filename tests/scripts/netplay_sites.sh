#!/usr/bin/env bash
# Two and three bounzer-capture sites in one room of a relay on 127.0.0.1,
# each with its own scripted input (the host opens the menu and starts a game;
# each site steers its own player's paddles), write the same trace frame for
# frame; a site that does not steer changes the game every site shows; a
# site's log of the game steps again to the same trace.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/netplay_room.sh"
waitForLineSeconds=60 # these sites wait for every input and start at once
startRelay relay

frames=1400
# The host: the intro skipped, the main menu, START; then the arrows held now
# this way, now that way.
{
  echo "20 down Return"; echo "21 up Return"
  echo "60 down Return"; echo "61 up Return"
  echo "100 down Return"; echo "101 up Return"
  for f in $(seq 200 120 1300); do echo "$f down Left"; echo "$((f + 50)) up Left"; echo "$((f + 60)) down Up"; echo "$((f + 100)) up Up"; done
} > "$work/host.txt"
# The others move the mouse.
for s in 2 3; do mouseInput "$s" 1350 > "$work/site$s.txt"; done
: > "$work/idle.txt"

# room SITES NAME INPUT...: a room of SITES sites, the host first; traces in
# $work/NAME-N.txt.
room() {
  local sites=$1 name=$2
  shift 2
  local inputs=("$@") room="" i
  timeout 300 "$build/bounzer-capture" --join "ws://127.0.0.1:$port/" --sites "$sites" --frames $frames \
    --input "${inputs[0]}" --trace "$work/$name-1.txt" --room-log "$work/$name-1.bzroom" \
    > "$work/$name-1.out" 2> "$work/$name-1.err" &
  local host=$!
  pids+=($host)
  room=$(waitForLine "$work/$name-1.out" "^room " | awk '{ print $2 }') || fail "$name: the host made no room"
  local others=()
  for ((i = 2; i <= sites; i++)); do
    timeout 300 "$build/bounzer-capture" --join "ws://127.0.0.1:$port/$room" --frames $frames \
      --input "${inputs[$((i - 1))]}" --trace "$work/$name-$i.txt" > "$work/$name-$i.out" 2> "$work/$name-$i.err" &
    others+=($!)
    pids+=($!)
  done
  wait "$host" || fail "$name: the host ended with $?"
  for p in "${others[@]}"; do wait "$p" || fail "$name: a site ended with $?"; done
  [ "$(wc -l < "$work/$name-1.txt")" -eq $frames ] || fail "$name: the host wrote $(wc -l < "$work/$name-1.txt") of $frames frames"
  for ((i = 2; i <= sites; i++)); do
    cmp -s "$work/$name-1.txt" "$work/$name-$i.txt" || fail "$name: site $i's trace differs from the host's"
  done
  echo "$name: $sites sites wrote the same $frames-frame trace (room $room)"
}

room 2 two "$work/host.txt" "$work/site2.txt"
grep -q "level=1 score=3,3" "$work/two-1.txt" || fail "no game was started"
# The host's log of the game steps again, alone, to the same trace.
timeout 300 "$build/bounzer-capture" --replay-room "$work/two-1.bzroom" --frames $frames --trace "$work/two-log.txt" \
  > "$work/two-log.out" 2> "$work/two-log.err" || fail "the host's log did not step again"
cmp -s "$work/two-1.txt" "$work/two-log.txt" || fail "the host's log stepped again differs from its trace"
echo "two: the host's log steps again to the same trace"
room 3 three "$work/host.txt" "$work/site2.txt" "$work/site3.txt"
room 2 idle "$work/host.txt" "$work/idle.txt"
cmp -s "$work/two-1.txt" "$work/idle-1.txt" && fail "site 2's mouse made no difference to the game"
echo "site 2's steering shows in the game every site steps"
