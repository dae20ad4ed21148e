#!/usr/bin/env bash
# Starts the game the README's way, ./run.sh, on a virtual display, waits for
# its window titled "Bounzer" to show the title picture, keeps a screenshot in
# build/title.png, then closes the window and expects status 0.
#
#   scripts/show-title.sh [--entry FILE.desktop]
#
# With --entry, the game is started as a desktop's menu does it: the entry's
# Exec line, on the PATH a Debian user's session has.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run > /dev/null || ./scripts/install-deps.sh
  exec ./scripts/with-display.sh bash "$0" "$@"
fi
source tests/support/await_exit.sh
start=(./run.sh)
what=./run.sh
if [ "${1:-}" = --entry ]; then
  read -r -a start < <(sed -n 's/^Exec=//p' "$2" | head -n 1)
  [ ${#start[@]} -gt 0 ] || { echo "show-title: no Exec line in $2"; exit 1; }
  what="the menu entry $2 (${start[*]})"
  export PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
fi
mkdir -p build
log=$(mktemp)
"${start[@]}" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2> /dev/null || true; rm -f "$log"' EXIT
fail() {
  echo "show-title: $*"
  tail -n 20 "$log"
  exit 1
}

# run.sh builds first when it has to, so the window may take a while.
window=""
for _ in $(seq 1800); do
  window=$(xdotool search --onlyvisible --name '^Bounzer$' 2> /dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2> /dev/null || fail "$what ended before a window appeared"
  sleep 0.2
done
[ -n "$window" ] || fail "no window titled Bounzer"

# The title zooms in from black: wait for its bright letters in the picture's
# middle third.
lit=0
for _ in $(seq 150); do
  import -window root -crop 340x256+342+256 build/title-middle.png 2> /dev/null || true
  bright=$(convert build/title-middle.png -format '%[fx:maxima]' info: 2> /dev/null || echo 0)
  awk -v b="$bright" 'BEGIN { exit !(b > 0.5) }' && { lit=1; break; }
  kill -0 "$pid" 2> /dev/null || fail "the game ended before showing its title"
  sleep 0.2
done
[ "$lit" -eq 1 ] || fail "the window stayed dark"
import -window root build/title.png
rm -f build/title-middle.png

python3 tests/support/close_window.py "$window"
awaitExit "$pid" 10
[ "$exitStatus" = running ] && fail "still running 10 s after its window was closed"
[ "$exitStatus" -eq 0 ] || fail "exit status $exitStatus"
echo "show-title: $what: the window \"Bounzer\" showed the title (build/title.png) and closed with status 0"
