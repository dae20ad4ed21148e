#!/usr/bin/env bash
# bounzer --join, two real games on two virtual displays sharing a room of a
# relay on 127.0.0.1: the host waits with the room's code on screen and sees
# the other come in; Enter begins the shared game on both screens; the other
# site losing the focus holds the host's game until it is back; killed, it
# leaves the host playing on. A room that does not exist is said so on screen
# and Escape then ends the game with status 2.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/wait_for_line.sh"
[ -x "$build/bounzer-relay" ] || { echo "skipped: no bounzer-relay in this build"; exit 77; }
"$build/bounzer" --help | grep -q -- --join || { echo "skipped: a build without --join"; exit 77; }
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null || true; done; rm -rf "$work"' EXIT
fail() {
  echo "$1"
  for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f"; tail -n 5 "$f"; }; done
  mkdir -p "$build/join-failed" && cp "$work"/*.png "$build/join-failed/" 2> /dev/null || true
  exit 1
}

# The other site's own display, so that each game keeps its own focus.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -r 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
other=":$(head -n 1 "$work/display")"
[ "$other" != ":" ] || fail "no second display"

timeout 600 "$build/bounzer-relay" --bind 127.0.0.1 --port 0 > "$work/relay.out" 2> "$work/relay.err" &
pids+=($!)
port=$(waitForLine "$work/relay.out" "listening on port" | grep -oE '[0-9]+$') || fail "the relay did not start"

shot=0
# differs DISPLAY SECONDS: whether two pictures of that display SECONDS apart
# differ in the middle of the screen.
differs() {
  local a="$work/$((++shot)).png" b="$work/$((++shot)).png"
  DISPLAY=$1 import -window root -crop 600x400+212+184 "$a"
  sleep "$2"
  DISPLAY=$1 import -window root -crop 600x400+212+184 "$b"
  [ "$(compare -metric AE "$a" "$b" null: 2>&1 || true)" != "0" ]
}
# The picture changes within a second / stays the same for two, looked at
# again for up to a minute: a busy machine gets to things late.
awaitMoving() {
  local _
  for _ in $(seq 30); do differs "$1" 1 && return 0; done
  fail "$2"
}
awaitStill() {
  local _
  for _ in $(seq 20); do differs "$1" 2 || return 0; done
  fail "$2"
}
mine=$DISPLAY
key() { # DISPLAY KEY...
  local d=$1 wid
  shift
  wid=$(DISPLAY=$d timeout 30 xdotool search --sync --name '^Bounzer$' | head -n 1)
  DISPLAY=$d xdotool windowfocus --sync "$wid" 2> /dev/null || true
  for k in "$@"; do DISPLAY=$d xdotool key "$k"; sleep 0.5; done
}

# 1. The host waits in a new room, its code on screen and printed.
"$build/bounzer" --window --join "ws://127.0.0.1:$port/" > "$work/host.out" 2> "$work/host.err" &
host=$!
pids+=($host)
room=$(waitForLine "$work/host.out" "^bounzer: room " | awk '{ print $3 }') || fail "the host printed no room"
[[ "$room" =~ ^[0-9A-Z]{10}$ ]] || fail "not a room code: $room"
awaitStill "$mine" "the host's waiting screen does not stand still"
import -window root -crop 600x400+212+184 "$work/alone.png"

# 2. The other joins: the host's notice counts it.
DISPLAY=$other "$build/bounzer" --window --join "ws://127.0.0.1:$port/$room" > "$work/guest.out" 2> "$work/guest.err" &
guest=$!
pids+=($guest)
for _ in $(seq 60); do
  import -window root -crop 600x400+212+184 "$work/two.png"
  [ "$(compare -metric AE "$work/alone.png" "$work/two.png" null: 2>&1 || true)" != "0" ] && break
  sleep 1
done
[ "$(compare -metric AE "$work/alone.png" "$work/two.png" null: 2>&1 || true)" != "0" ] ||
  fail "the host's waiting screen did not change when the other joined"

# 3. Enter begins the game on both screens; the host's Enter keys reach the
# shared menu and start play.
key "$mine" Return
awaitMoving "$other" "the other site's game did not begin"
key "$mine" Return Return Return
awaitMoving "$mine" "the host's game does not move"

# 4. The other site loses the focus: the shared game holds on the host too,
# and goes on once the focus is back.
DISPLAY=$other xmessage -geometry 200x60+0+0 "elsewhere" &
pids+=($!)
owid=$(DISPLAY=$other timeout 30 xdotool search --sync --name '^xmessage$' | head -n 1) || fail "no other window"
DISPLAY=$other xdotool windowfocus --sync "$owid"
awaitStill "$mine" "the host's game goes on while the other site is away"
key "$other"
awaitMoving "$mine" "the host's game does not go on when the other site is back"

# 5. The other site is killed: the host plays on.
kill -9 "$guest"
awaitMoving "$mine" "the host's game stopped when the other site was killed"
kill -0 "$host" 2> /dev/null || fail "the host ended"
kill -TERM "$host"
status=0
wait "$host" || status=$?
[ "$status" -eq 143 ] || fail "the host ended with $status on SIGTERM, not 143"

# 6. A room that does not exist: the reason on screen, Escape ends with 2.
"$build/bounzer" --window --join "ws://127.0.0.1:$port/0000000000" > "$work/none.out" 2> "$work/none.err" &
none=$!
pids+=($none)
awaitStill "$mine" "the refused game's screen does not stand still"
key "$mine" Escape
status=0
wait "$none" || status=$?
[ "$status" -eq 2 ] || fail "a room that does not exist ended with $status, not 2"
grep -q "THERE IS NO ROOM WITH THAT CODE" "$work/none.err" || fail "no reason given: $(cat "$work/none.err")"
echo "two desktop sites shared a room: waiting, play, the other away and back, killed; a missing room refused"
