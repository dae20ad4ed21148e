#!/usr/bin/env bash
# The game's start-up, two hundred frames through the intro, the main menu and
# a new game, and its shutdown lose no memory: bounzer-capture under valgrind's
# memcheck fails on any definite leak, and so does the real game, closed after
# some seconds. What the system's libraries lose on their
# own (the OpenGL driver, the session bus) is suppressed in
# tests/data/valgrind.supp; uninitialised-value errors are not looked for, as
# the OpenGL driver's generated code trips them.
#
# Takes a minute or two, so it runs only with BOUNZER_VALGRIND=1 (as .ci/run
# does) and is skipped otherwise.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${BOUNZER_VALGRIND:-}" ]; then
  echo "skipped: set BOUNZER_VALGRIND=1 to run the leak check"
  exit 77
fi
source "$here/../support/display.sh"
source "$here/../support/await_exit.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Return skips the intro, opens the main menu and starts a game on its first line.
cat > "$work/input.txt" <<'INPUT'
10 down Return
11 up Return
20 down Return
21 up Return
30 down Return
31 up Return
INPUT
status=0
valgrind --quiet --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --undef-value-errors=no --keep-debuginfo=yes --child-silent-after-fork=yes --num-callers=30 \
  --suppressions="$here/../data/valgrind.supp" --error-exitcode=99 \
  "$build/bounzer-capture" --frames 200 --input "$work/input.txt" --trace "$work/trace.txt" \
  2> "$work/valgrind.txt" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/valgrind.txt"
  [ "$status" -eq 99 ] && echo "valgrind found errors or definite leaks" || echo "bounzer-capture status $status"
  exit 1
fi
# The run must have reached the new game: play with every score at its start,
# entered with the menu's sound.
grep -Eq ' level=1 score=3,3,3 .* effects=([0-9],)*3' "$work/trace.txt" || { echo "the new game never started"; exit 1; }
lines=$(wc -l < "$work/trace.txt")
[ "$lines" -eq 200 ] || { echo "only $lines frames ran"; exit 1; }
echo "200 frames under valgrind: no definite leaks, no errors"

# The real game too, with its game thread, its sound device and its message
# loop: some seconds of the intro, then the window is closed. The OpenGL driver
# stays loaded to the end, so that what it keeps is named (and suppressed)
# rather than lost in a library already unloaded.
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2> /dev/null | head -n 1 || true)
LD_PRELOAD="$driver" valgrind --quiet --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --undef-value-errors=no --child-silent-after-fork=yes --num-callers=30 \
  --suppressions="$here/../data/valgrind.supp" --error-exitcode=99 \
  "$build/bounzer" > /dev/null 2> "$work/game.txt" &
pid=$!
wid=$(timeout 120 xdotool search --sync --name '^Bounzer$' | head -n 1) || { echo "no game window"; exit 1; }
sleep 15
python3 "$here/../support/close_window.py" "$wid"
awaitExit "$pid" 60
[ "$exitStatus" = running ] && { kill "$pid"; echo "the game under valgrind did not end within 60 s"; exit 1; }
if [ "$exitStatus" -ne 0 ]; then
  cat "$work/game.txt"
  echo "the game under valgrind ended with status $exitStatus"
  exit 1
fi
echo "the real game under valgrind: no definite leaks, no errors, status 0"
