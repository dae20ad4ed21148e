#!/usr/bin/env bash
# Records what the program does, for comparing two builds bit for bit: the
# trace and pictures of a long scripted game through bounzer-capture, the six
# effects, and renders of the embedded music and of any XM files named.
#   scripts/record-behaviour.sh BUILD OUT [FILE.xm...]
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
input="$here/../tests/data/long_game.txt"

shots=()
for frame in $(seq 0 100 5900); do shots+=(--shot "$frame:$out/shot$frame.png"); done
"$build/bounzer-capture" --frames 6000 --input "$input" --trace "$out/trace.txt" "${shots[@]}"

"$build/bounzer-sfx" "$out"
"$build/bounzer-xm" render --embedded "$out/embedded.wav"
for order in 5 17 22; do
  "$build/bounzer-xm" render --embedded "$out/embedded-order$order.wav" --seconds 20 --order "$order"
done
for file in "$@"; do
  "$build/bounzer-xm" render "$file" "$out/$(basename "$file" .xm).wav" --seconds 60
  "$build/bounzer-xm" info "$file" > "$out/$(basename "$file" .xm).info"
done
"$build/bounzer-xm" info --embedded > "$out/embedded.info"
