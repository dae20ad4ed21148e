#!/usr/bin/env bash
# Closing the window ends the game with status 0 whatever it is doing: in play,
# in the main menu, during the goodbye text and during the game-over explosion.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/game_window.sh"

closeIn() { # PHASE [--until CHECK] KEYS...
  reach "$@"
  closeWindow 3 "during $1"
  echo "closed during $1: status 0"
}

closeIn play Return
closeIn menu Return Return
closeIn goodbye Return Return Up Return
# Return skips the intro, opens the main menu and starts a new game on its
# first line; nobody steers, so the game soon ends.
closeIn explosion --until explosionSeen Return Return Return
