#!/usr/bin/env bash
# The same frames drawn at 640x480 and at twice that (as on a screen that
# holds the picture twice, 1920x1080 among them): the larger, averaged back
# down, is the same picture, with everything sized in pixels at its size; on a
# 1920x1080 screen its text carries clearly more fine detail than today's
# 640x480 stretched there. The play itself does not depend on the size: the
# traces are the same, byte for byte.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/numpy_python.sh"
source "$here/../support/scratch.sh"

# The title, play over the computer's rally with its score and status lines,
# and the options menu; with the box (in 640x480 pixels) around each one's text.
cat > "$work/input.txt" << 'INPUT'
1100 down Return
1101 up Return
1120 down Down
1121 up Down
1130 down Down
1131 up Down
1140 down Return
1141 up Return
INPUT
frames=(60 1000 1180)
declare -A text=([60]="" [1000]="0,0,640,40" [1180]="100,80,620,420")
for scale in 1 2; do
  shots=()
  for frame in "${frames[@]}"; do shots+=(--shot "$frame:$work/$frame-$scale.png"); done
  "$build/bounzer-capture" --frames 1190 --scale "$scale" --input "$work/input.txt" \
    --trace "$work/trace-$scale.txt" "${shots[@]}"
done
cmp "$work/trace-1.txt" "$work/trace-2.txt" || { echo "FAIL: the play differs with the picture's size"; exit 1; }

status=0
for frame in "${frames[@]}"; do
  echo "frame $frame:"
  "$python" "$here/../support/sharpness.py" "$work/$frame-1.png" "$work/$frame-2.png" ${text[$frame]} || status=1
done
exit $status
