#!/usr/bin/env bash
# A session on pads alone, through bounzer-capture's pad lines: A and Start
# walk from the title into the options, where player 1 takes the pad; B goes
# back, the stick moves the cursor, A starts a game; the pad's stick steers
# player 1's paddles (the pictures differ from those with the stick at rest);
# unplugged, the stick moves nothing (trace and pictures as with it at rest
# from then on); Start, Up and A end in the goodbye.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/scratch.sh"

press() { printf '%d pad 0 press %s\n%d pad 0 release %s\n' "$1" "$2" $(($1 + 1)) "$2"; }
{
  echo "10 pad 0 plug"
  press 100 a      # title -> play
  press 150 start  # -> main menu
  press 160 down
  press 170 down   # OPTIONS
  press 180 a      # -> options
  press 190 up     # PLAYER 1
  press 200 a      # W/A/S/D
  press 210 a      # mouse
  press 220 a      # the pad
  press 230 b      # -> main menu, cursor on its second line
  echo "240 pad 0 stick 0 -30000"
  echo "245 pad 0 stick 0 0"  # the stick up: START
  press 260 a      # -> a new game
} > "$work/walk.txt"
steer() { echo "$1 pad 0 stick -32768 -32768"; }
wiggle() { for f in $(seq "$1" 40 "$2"); do
  echo "$f pad 0 stick -32768 20000"; echo "$((f + 20)) pad 0 stick 32767 -32768"; done; }

{ cat "$work/walk.txt"; press 300 start; press 310 up; press 320 a; } > "$work/goodbye.txt"
cp "$work/walk.txt" "$work/still.txt"
{ cat "$work/walk.txt"; steer 300; } > "$work/steered.txt"
{ cat "$work/walk.txt"; steer 300; echo "400 pad 0 unplug"; } > "$work/unplugged.txt"
{ cat "$work/walk.txt"; steer 300; echo "400 pad 0 unplug"; wiggle 440 1400; } > "$work/unplugged-steered.txt"

"$build/bounzer-capture" --frames 400 --input "$work/goodbye.txt" --trace "$work/goodbye.trace"
for run in still steered unplugged unplugged-steered; do
  "$build/bounzer-capture" --frames 1500 --input "$work/$run.txt" --trace "$work/$run.trace" \
    --shot "600:$work/$run-600.png" --shot "1400:$work/$run-1400.png"
done

levels() { awk '{ split($3, kv, "="); if (NR == 1 || kv[2] != last) { printf "%s ", kv[2]; last = kv[2] } }' "$1"; }
walk=$(levels "$work/goodbye.trace")
if [ "$walk" != "0 1 2 3 2 1 2 -1 " ]; then
  echo "the pad did not walk the menus: levels $walk"
  exit 1
fi
if cmp -s "$work/still-600.png" "$work/steered-600.png"; then
  echo "the stick steered nothing: the picture is the one with the stick at rest"
  exit 1
fi
for shot in 600 1400; do
  if ! cmp -s "$work/unplugged-$shot.png" "$work/unplugged-steered-$shot.png"; then
    echo "an unplugged pad still steered (frame $shot)"
    exit 1
  fi
done
cmp -s "$work/unplugged.trace" "$work/unplugged-steered.trace" || { echo "an unplugged pad changed the game"; exit 1; }
echo "the pad walked the menus ($walk), steered, and held still unplugged"
