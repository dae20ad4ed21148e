#!/usr/bin/env bash
# Two predicting bounzer-capture sites (--rollback) play a long game through a
# relay on 127.0.0.1 that delays and jitters every message, about 50 ms and
# then 100 ms there and back: each steps on guesses and steps again when they
# prove wrong, never more than the window, and both end on the same state.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/netplay_room.sh"

frames=1260
hostInput 1150 > "$work/host.txt"
mouseInput 2 1200 > "$work/guest.txt"

# game NAME DELAY JITTER: one game on a relay adding DELAY plus 0..JITTER ms
# to each message one way.
game() {
  local name=$1 room
  startRelay "relay-$name" --delay "$2" --jitter "$3"
  site "$name-host" / --rollback --frames $frames --input "$work/host.txt"
  local host=$sitePid
  room=$(roomOf "$name-host") || fail "$name: the host made no room"
  site "$name-guest" "/$room" --rollback --frames $frames --input "$work/guest.txt"
  local guest=$sitePid
  wait "$host" || fail "$name: the host ended with $?"
  wait "$guest" || fail "$name: the guest ended with $?"
  kill "$relayPid"
  grep -qi "out of sync" "$work/$name-host.err" "$work/$name-guest.err" && fail "$name: out of sync"
  grep -q "level=1 score=3,3" "$work/$name-host.txt" || fail "$name: no game was started"
  local s rollbacks=0
  for s in host guest; do
    [ "$(figure "$name-$s" frames)" -eq $frames ] || fail "$name: the $s showed $(figure "$name-$s" frames) frames"
    [ "$(figure "$name-$s" longest)" -le 8 ] || fail "$name: the $s stepped $(figure "$name-$s" longest) frames again at once"
    rollbacks=$((rollbacks + $(figure "$name-$s" rollbacks)))
  done
  # Within the input delay a site in step with the other may never guess
  # wrong; the jitter makes some input late for one of them at least.
  [ "$rollbacks" -gt 0 ] || fail "$name: neither site ever stepped again"
  [ "$(figure "$name-host" hash)" != "-" ] || fail "$name: the host has no hash of frame $(figure "$name-host" hash-frame)"
  [ "$(figure "$name-host" hash)" = "$(figure "$name-guest" hash)" ] || fail "$name: the sites' states differ at frame $(figure "$name-host" hash-frame)"
  echo "$name: $(grep '^netplay ' "$work/$name-host.out") / guest: $(grep '^netplay ' "$work/$name-guest.out")"
}

game rtt50 20 10
game rtt100 45 10
