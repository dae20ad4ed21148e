#!/usr/bin/env bash
# Starts the game on a virtual display, finds its window by title, asks it to
# close as a window manager would, and expects the program to end with status
# 0 within a second.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/game_window.sh"

startGame
title=$(xdotool getwindowname "$wid")
[ "$title" = "Bounzer" ] || fail "window title is '$title'"
framesSeen 2 || fail "no frames"
closeWindow 1 "its window"
echo "closed with status 0"
