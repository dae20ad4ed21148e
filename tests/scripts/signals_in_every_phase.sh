#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the real game as closing its window does,
# whatever it is doing: in play, in the main menu, during the goodbye text and
# the game-over explosion, while a message box is up ("sfx card ?", "3D card ?"
# and "DX8 ?", the missing OpenGL library) and in the empty window left without
# a usable OpenGL. It ends with status 128 plus the signal's number, and no
# message box stays behind. Each phase gets one signal, each signal several
# phases, a box among them.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/await_exit.sh"
python=""
for p in python3 /usr/bin/python3; do
  "$p" -c 'import numpy' 2> /dev/null && { python=$p; break; }
done
[ -n "$python" ] || { echo "no python3 with numpy"; exit 1; }
pid=""
log=$(mktemp)
cleanup() {
  # A game still waiting on its message box only goes with the box's own process.
  [ -n "$pid" ] && { pkill -9 -P "$pid" 2> /dev/null; kill -9 "$pid" 2> /dev/null; } || true
  rm -f "$log"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  [ -s "$log" ] && { echo "--- the game's output:"; tail -n 60 "$log"; }
  exit 1
}

# Top-level windows named Bounzer, one per line: "ID game" for the game's own
# window (it has a class), "ID box" for a message box (it has none).
windows() {
  xwininfo -root -children | awk '$2 == "\"Bounzer\":" { print $1, ($3 == "()" ? "box" : "game") }'
}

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

explosionSeen() {
  "$python" "$here/../support/watch_screen.py" orange 100 60 440 360 8000 240 "$pid"
}

# awaitBox TEXT: the message box is up and the game has said TEXT.
awaitBox() {
  local _
  for _ in $(seq 600); do
    windows | grep -q ' box$' && grep -q -F "bounzer: $1" "$log" && return 0
    kill -0 "$pid" 2> /dev/null || fail "the game ended before showing \"$1\""
    sleep 0.1
  done
  fail "no message box for \"$1\""
}

# endBy SIGNAL PHASE: the signal ends the game, with 128 plus its number and no box left.
endBy() {
  local signal=$1 phase=$2 expected _
  expected=$((128 + $(kill -l "$signal")))
  kill -s "$signal" "$pid"
  awaitExit "$pid" 20
  [ "$exitStatus" = running ] && fail "still running 20 s after SIG$signal during $phase"
  pid=""
  [ "$exitStatus" -eq "$expected" ] || fail "status $exitStatus after SIG$signal during $phase, not $expected"
  for _ in $(seq 100); do
    windows | grep -q ' box$' || break
    sleep 0.1
  done
  windows | grep -q ' box$' && fail "a message box stays after SIG$signal during $phase"
  echo "SIG$signal during $phase: status $expected"
}

inPhase() { # SIGNAL PHASE [--until CHECK] KEYS...
  local signal=$1 phase=$2 until=""
  shift 2
  if [ "${1:-}" = --until ]; then
    until=$2
    shift 2
  fi
  "$build/bounzer" > "$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --name '^Bounzer$' | head -n 1)
  framesSeen 2 || fail "no frames before $phase"
  press "$@"
  framesSeen 5 || fail "no frames during $phase"
  if [ -n "$until" ]; then
    "$until" || fail "no $phase seen"
  fi
  endBy "$signal" "$phase"
}

inBox() { # SIGNAL TEXT ENVIRONMENT...
  local signal=$1 text=$2
  shift 2
  env "$@" "$build/bounzer" > "$log" 2>&1 &
  pid=$!
  awaitBox "$text"
  endBy "$signal" "the box \"$text\""
}

inPhase TERM play Return
inPhase INT menu Return Return
inPhase HUP goodbye Return Return Up Return
inPhase INT explosion --until explosionSeen Return Return Return
inBox HUP "sfx card ?" SDL_AUDIODRIVER=no-such-driver
inBox TERM "3D card ?" MESA_GL_VERSION_OVERRIDE=2.1
inBox INT "DX8 ?" SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1

# The empty window without a usable OpenGL, once its box is dismissed.
MESA_GL_VERSION_OVERRIDE=2.1 "$build/bounzer" > "$log" 2>&1 &
pid=$!
awaitBox "3D card ?"
box=$(windows | awk '$2 == "box" { print $1; exit }')
xdotool windowfocus --sync "$((box))" 2> /dev/null || true
xdotool key Return
for _ in $(seq 100); do
  windows | grep -q ' box$' || break
  sleep 0.1
done
windows | grep -q ' box$' && fail "the box \"3D card ?\" stays"
windows | grep -q ' game$' || fail "no window without a usable OpenGL"
endBy HUP "the empty window without a usable OpenGL"
