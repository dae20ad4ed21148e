#!/usr/bin/env bash
# Pads in a shared game, two bounzer-capture sites in a room of a relay on
# 127.0.0.1: the host's pad works the shared menu (A skips the intro, opens
# the main menu and starts a game) and the other site's pad steers its player,
# which the host's screen shows: its picture differs from the one of the same
# game with that pad at rest. Both sites write the same trace each time.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/netplay_room.sh"
startRelay relay

frames=520
press() { printf '%d pad 0 press %s\n%d pad 0 release %s\n' "$1" "$2" $(($1 + 1)) "$2"; }
{ echo "10 pad 0 plug"; press 20 a; press 60 a; press 100 a; } > "$work/host.txt"
echo "10 pad 0 plug" > "$work/rest.txt"
{ cat "$work/rest.txt"; for f in $(seq 150 40 480); do
  echo "$f pad 0 stick -32768 20000"; echo "$((f + 20)) pad 0 stick 32767 -32768"; done; } > "$work/steered.txt"

# game NAME GUEST-INPUT: a room of the host and one guest; the host's picture
# of frame 500 in $work/NAME.png.
game() {
  local name=$1 room
  site "$name-host" / --sites 2 --frames $frames --input "$work/host.txt" --shot "500:$work/$name.png"
  local host=$sitePid
  room=$(roomOf "$name-host") || fail "$name: the host made no room"
  site "$name-guest" "/$room" --frames $frames --input "$2"
  wait "$host" || fail "$name: the host ended with $?"
  wait "$sitePid" || fail "$name: the guest ended with $?"
  cmp -s "$work/$name-host.txt" "$work/$name-guest.txt" || fail "$name: the guest's trace differs from the host's"
}

game rest "$work/rest.txt"
grep -q "level=1 score=3,3" "$work/rest-host.txt" || fail "the host's pad did not start a game"
game steered "$work/steered.txt"
cmp -s "$work/rest.png" "$work/steered.png" && fail "the guest's pad steered nothing the host's screen shows"
echo "the host's pad started the shared game; the guest's pad steered its player on the host's screen"
