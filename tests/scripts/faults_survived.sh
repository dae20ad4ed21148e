#!/usr/bin/env bash
# The real game meets a machine without what it needs. Without a sound device
# it says "sfx card ?" once and plays on in silence; without a usable OpenGL it
# says "3D card ?" and keeps an empty window until that is closed. Either way
# closing the window ends it with status 0.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/await_exit.sh"
work=$(mktemp -d)
pid=""
cleanup() {
  # A game waiting on its message box only goes with the box's own process.
  [ -n "$pid" ] && { pkill -9 -P "$pid" 2> /dev/null; kill -9 "$pid" 2> /dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Top-level windows named Bounzer, one per line: "ID game" for the game's own
# window (it has a class), "ID box" for a message box (it has none).
windows() {
  xwininfo -root -children | awk '$2 == "\"Bounzer\":" { print $1, ($3 == "()" ? "box" : "game") }'
}

# dismissBox TEXT: waits for the message box, checks the text went to the log once and presses its
# button with Return.
dismissBox() {
  local text=$1 box="" _
  for _ in $(seq 300); do
    box=$(windows | awk '$2 == "box" { print $1; exit }')
    [ -n "$box" ] && break
    kill -0 "$pid" 2> /dev/null || fail "the game ended before showing \"$text\""
    sleep 0.1
  done
  [ -n "$box" ] || fail "no message box for \"$text\""
  [ "$(grep -c -F "bounzer: $text" "$work/log.txt")" -eq 1 ] || fail "\"$text\" not said exactly once"
  xdotool windowfocus --sync "$((box))" 2> /dev/null || true
  xdotool key Return
  for _ in $(seq 50); do
    windows | grep -q ' box$' || return 0
    sleep 0.1
  done
  fail "the message box \"$text\" stays"
}

# closeGame WHAT: closes the game's window and expects status 0.
closeGame() {
  local wid
  wid=$(windows | awk '$2 == "game" { print $1; exit }')
  [ -n "$wid" ] || fail "no game window to close ($1)"
  python3 "$here/../support/close_window.py" "$((wid))"
  awaitExit "$pid" 5
  [ "$exitStatus" = running ] && fail "still running 5 s after closing ($1)"
  pid=""
  [ "$exitStatus" -eq 0 ] || fail "status $exitStatus after closing ($1)"
}

# Middle of the screen, where the picture is: the brightest channel value.
brightest() {
  import -window root -crop 400x300+312+234 "$work/shot.png"
  convert "$work/shot.png" -format '%[fx:maxima]' info:
}

# 1. No sound device: one message, then the game runs with pictures.
SDL_AUDIODRIVER=no-such-driver "$build/bounzer" > "$work/log.txt" 2>&1 &
pid=$!
dismissBox "sfx card ?"
lit=0
for _ in $(seq 60); do
  awk -v b="$(brightest)" 'BEGIN { exit !(b > 0.3) }' && { lit=1; break; }
  sleep 0.5
done
[ "$lit" -eq 1 ] || fail "no picture without a sound device"
[ "$(grep -c -F "sfx card ?" "$work/log.txt")" -eq 1 ] || fail "\"sfx card ?\" said more than once"
closeGame "no sound device"
echo "no sound device: \"sfx card ?\" once, the game ran, status 0"

# 2. No usable OpenGL (the driver offers only 2.1): one message, then an empty
# window and no game thread until the window is closed.
MESA_GL_VERSION_OVERRIDE=2.1 SDL_AUDIODRIVER=dummy "$build/bounzer" > "$work/log.txt" 2>&1 &
pid=$!
dismissBox "3D card ?"
sleep 2
kill -0 "$pid" 2> /dev/null || fail "the game ended without a usable OpenGL"
windows | grep -q ' game$' || fail "no window without a usable OpenGL"
closeGame "no usable OpenGL"
echo "no usable OpenGL: \"3D card ?\" once, an empty window until closed, status 0"
