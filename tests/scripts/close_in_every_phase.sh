#!/usr/bin/env bash
# Closing the window ends the game with status 0 whatever it is doing: in play,
# in the main menu, during the goodbye text and during the game-over explosion.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/await_exit.sh"
# The screen watcher needs numpy, which the distribution's own interpreter has.
python=""
for p in python3 /usr/bin/python3; do
  "$p" -c 'import numpy' 2> /dev/null && { python=$p; break; }
done
[ -n "$python" ] || { echo "no python3 with numpy"; exit 1; }
pid=""
log=$(mktemp)
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null || true; rm -f "$log"' EXIT
# fail WHY: says why, with the end of what the game wrote (a sanitizer's
# report, say), and ends the test.
fail() {
  echo "$1"
  [ -s "$log" ] && { echo "--- the game's output:"; tail -n 60 "$log"; }
  exit 1
}

# framesSeen N: N new pictures have come since the call, so a key given before
# it has been seen by a whole frame, however slow the frames are.
framesSeen() {
  "$python" "$here/../support/watch_screen.py" --frames "$1" 60 "$pid" > /dev/null
}

press() { # keys, each given time and then seen by a frame before the next
  local k
  for k in "$@"; do
    xdotool windowfocus --sync "$wid" 2> /dev/null || true
    xdotool key "$k"
    sleep 0.6
    framesSeen 2 || fail "no frame after the key $k"
  done
}

# The explosion's first second fills the middle of the picture with orange,
# several times what the ball's glow and a miss's sparks ever give.
explosionSeen() {
  "$python" "$here/../support/watch_screen.py" orange 100 60 440 360 8000 240 "$pid"
}

closeIn() { # PHASE [--until CHECK] KEYS...
  local phase=$1 until=""
  shift
  if [ "$1" = --until ]; then
    until=$2
    shift 2
  fi
  "$build/bounzer" > "$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --name '^Bounzer$' | head -n 1)
  # Frames coming show the game thread and the message loop at work.
  framesSeen 2 || fail "no frames before $phase"
  press "$@"
  # A few frames in the phase reached.
  framesSeen 5 || fail "no frames during $phase"
  if [ -n "$until" ]; then
    "$until" || fail "no $phase seen"
  fi
  python3 "$here/../support/close_window.py" "$wid"
  awaitExit "$pid" 3
  [ "$exitStatus" = running ] && fail "still running 3 s after closing during $phase"
  pid=""
  [ "$exitStatus" -eq 0 ] || fail "status $exitStatus after closing during $phase"
  echo "closed during $phase: status 0"
}

closeIn play Return
closeIn menu Return Return
closeIn goodbye Return Return Up Return
# Return skips the intro, opens the main menu and starts a new game on its
# first line; nobody steers, so the game soon ends.
closeIn explosion --until explosionSeen Return Return Return
