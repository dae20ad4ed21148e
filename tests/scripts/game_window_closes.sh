#!/usr/bin/env bash
# Starts the game on a virtual display, finds its window by title, asks it to
# close as a window manager would, and expects the program to end with status
# 0 within a second.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/await_exit.sh"

"$build/bounzer" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Bounzer$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "bounzer ended before showing a window"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window titled Bounzer appeared"; exit 1; }
title=$(xdotool getwindowname "$window")
[ "$title" = "Bounzer" ] || { echo "window title is '$title'"; exit 1; }

sleep 0.5 # let a few frames run
python3 "$here/../support/close_window.py" "$window"

awaitExit "$pid" 1
if [ "$exitStatus" = running ]; then
  echo "bounzer still runs a second after its window was closed"
  exit 1
fi
trap - EXIT
[ "$exitStatus" -eq 0 ] || { echo "bounzer ended with status $exitStatus"; exit 1; }
echo "closed with status 0"
