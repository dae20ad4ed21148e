#!/usr/bin/env bash
# Runs bounzer-capture twice with the same scripted input and expects the same
# trace and the same pictures, byte for byte; also checks the trace's shape.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/scratch.sh"

cat > "$work/input.txt" <<'INPUT'
# skip the intro, then open the main menu, move in it, and play with the mouse
3 down Return
4 up Return
30 down Return
31 up Return
40 down Down
41 up Down
50 down Escape
51 up Escape
60 mouse 40 -25
61 down Left
70 up Left
75 down 2
INPUT

for run in a b; do
  "$build/bounzer-capture" --frames 90 --input "$work/input.txt" --trace "$work/trace-$run.txt" \
    --shot "10:$work/shot10-$run.png" --shot "89:$work/shot89-$run.png"
done

cmp "$work/trace-a.txt" "$work/trace-b.txt"
cmp "$work/shot10-a.png" "$work/shot10-b.png"
cmp "$work/shot89-a.png" "$work/shot89-b.png"

lines=$(wc -l < "$work/trace-a.txt")
[ "$lines" -eq 90 ] || { echo "expected 90 trace lines, got $lines"; exit 1; }
pattern='^frame=[0-9]+ ms=[0-9]+ level=-?[0-9]+ score=-?[0-9]+,-?[0-9]+,-?[0-9]+ ball=[^ ,]+,[^ ,]+,[^ ,]+ gameover=[^ ]+ effects=(-|[0-5](,[0-5])*) music=(-|-?[0-9]+) hitrate=(-|[0-9]+) control=[0-3],[0-3],[0-3]$'
if grep -Evq "$pattern" "$work/trace-a.txt"; then
  echo "malformed trace lines:"; grep -Ev "$pattern" "$work/trace-a.txt" | head -n 3; exit 1
fi
head -n 1 "$work/trace-a.txt" | grep -q '^frame=0 ms=0 ' || { echo "frame 0 is not at time 0"; exit 1; }
sed -n 2p "$work/trace-a.txt" | grep -q '^frame=1 ms=16 ' || { echo "frames are not 16 ms apart"; exit 1; }
# The PNG signature, then the IHDR chunk's width and height (big-endian).
header=$(od -An -tx1 -N24 "$work/shot10-a.png" | tr -d ' \n')
[ "$header" = "89504e470d0a1a0a0000000d4948445200000280000001e0" ] || { echo "shot is not a 640x480 PNG"; exit 1; }
echo "two runs agree"
