#!/usr/bin/env bash
# The real game meets a machine without what it needs. Without a sound device
# it says "sfx card ?" once and plays on in silence; without a usable OpenGL it
# says "3D card ?" and keeps an empty window until that is closed. Either way
# closing the window ends it with status 0.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/game_window.sh"

# dismissBox TEXT: waits for the message box, checks the text went to the log once and presses its
# button with Return.
dismissBox() {
  awaitBox "$1"
  [ "$(grep -c -F "bounzer: $1" "$log")" -eq 1 ] || fail "\"$1\" not said exactly once"
  xdotool windowfocus --sync "$((box))" 2> /dev/null || true
  xdotool key Return
  awaitNoBox "once \"$1\" is dismissed"
}

# closeGame WHAT: closes the game's window and expects status 0.
closeGame() {
  wid=$(windows | awk '$2 == "game" { print $1; exit }')
  [ -n "$wid" ] || fail "no game window to close ($1)"
  wid=$((wid))
  closeWindow 5 "($1)"
}

# Middle of the screen, where the picture is: the brightest channel value.
brightest() {
  import -window root -crop 400x300+312+234 "$work/shot.png"
  convert "$work/shot.png" -format '%[fx:maxima]' info:
}

# 1. No sound device: one message, then the game runs with pictures.
SDL_AUDIODRIVER=no-such-driver "$build/bounzer" > "$log" 2>&1 &
pid=$!
dismissBox "sfx card ?"
lit=0
for _ in $(seq 60); do
  awk -v b="$(brightest)" 'BEGIN { exit !(b > 0.3) }' && { lit=1; break; }
  sleep 0.5
done
[ "$lit" -eq 1 ] || fail "no picture without a sound device"
[ "$(grep -c -F "sfx card ?" "$log")" -eq 1 ] || fail "\"sfx card ?\" said more than once"
closeGame "no sound device"
echo "no sound device: \"sfx card ?\" once, the game ran, status 0"

# 2. No usable OpenGL (the driver offers only 2.1): one message, then an empty
# window and no game thread until the window is closed.
MESA_GL_VERSION_OVERRIDE=2.1 SDL_AUDIODRIVER=dummy "$build/bounzer" > "$log" 2>&1 &
pid=$!
dismissBox "3D card ?"
sleep 2
kill -0 "$pid" 2> /dev/null || fail "the game ended without a usable OpenGL"
windows | grep -q ' game$' || fail "no window without a usable OpenGL"
closeGame "no usable OpenGL"
echo "no usable OpenGL: \"3D card ?\" once, an empty window until closed, status 0"
