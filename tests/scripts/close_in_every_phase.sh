#!/usr/bin/env bash
# Closing the window ends the game with status 0 whatever it is doing: in play,
# in the main menu and during the goodbye text.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null || true' EXIT

press() { # keys, one per frame or more
  local k
  for k in "$@"; do
    xdotool windowfocus --sync "$wid" 2> /dev/null || true
    xdotool key "$k"
    sleep 0.6
  done
}

closeIn() { # PHASE KEYS...
  local phase=$1
  shift
  "$build/bounzer" > /dev/null 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --name '^Bounzer$' | head -n 1)
  sleep 1
  press "$@"
  sleep 1.5
  python3 "$here/../support/close_window.py" "$wid"
  for _ in $(seq 30); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2> /dev/null && { echo "still running 3 s after closing during $phase"; exit 1; }
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || { echo "status $status after closing during $phase"; exit 1; }
  echo "closed during $phase: status 0"
}

closeIn play Return
closeIn menu Return Return
closeIn goodbye Return Return Up Return
