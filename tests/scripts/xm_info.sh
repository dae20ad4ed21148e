#!/usr/bin/env bash
# bounzer-xm info prints a fixture's song and refuses a hostile file with one line and status 1.
set -euo pipefail
build="$1"
data="$(dirname "$0")/../data"
tool="$build/bounzer-xm"
out="$("$tool" info "$data/xm/mixed.xm")"
for line in "channels 4" "song length 3, restart position 1" "orders: 0 2 0" "flags 0x0000 (Amiga frequencies)" \
  "speed 3, bpm 140" "patterns 3 (orders name 3)" "pattern 2: 64 rows, 0 notes" "instruments 2" \
  "  sample 0: 32 frames, 16 bits stored, loop bidirectional start 4 length 16, volume 48, finetune -8, panning 100, relative note -12"; do
  grep -qxF "$line" <<<"$out" || { echo "missing line: $line"; echo "$out"; exit 1; }
done
grep -qxF "ignored: nothing" <<<"$out" || { echo "mixed.xm: the player ignores something"; exit 1; }
# One line for each thing the player leaves out, in the patterns the orders play.
ignored="$("$tool" info "$data/xm/ignored.xm" | grep '^ignored:')"
expected="ignored: effect E6 (pattern loop), 3 cells, first at order 0 row 0 channel 2
ignored: effect ED (note delay), 1 cell, first at order 0 row 2 channel 2
ignored: effect I (not an effect of the format), 1 cell, first at order 0 row 1 channel 2
ignored: effect X3 (not an extra fine portamento), 1 cell, first at order 0 row 2 channel 1
ignored: auto-vibrato type 5 of instrument 1 (not a waveform of the format)"
[ "$ignored" = "$expected" ] || { echo "ignored.xm:"; echo "$ignored"; exit 1; }
embedded="$("$tool" info --embedded)"
for line in "channels 16" "song length 31, restart position 0" "speed 6, bpm 125" "instruments 8"; do
  grep -qxF "$line" <<<"$embedded" || { echo "embedded module: missing line: $line"; exit 1; }
done
set +e
err="$("$tool" info "$data/bad/too-many-channels.xm" 2>&1 >/dev/null)"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "status $status for a hostile file"; exit 1; }
[ "$(wc -l <<<"$err")" -eq 1 ] || { echo "not one line: $err"; exit 1; }
grep -q "more than 32 channels" <<<"$err" || { echo "unexpected message: $err"; exit 1; }
set +e
err="$("$tool" info /nonexistent/file.xm 2>&1)"
[ $? -eq 1 ] || { echo "a missing file must fail"; exit 1; }
[ "$err" = "bounzer-xm: /nonexistent/file.xm: cannot open: No such file or directory" ] || {
  echo "unexpected message: $err"; exit 1; }
"$tool" info 2>/dev/null
[ $? -eq 2 ] || { echo "info without a file is a usage error"; exit 1; }
"$tool" frobnicate 2>/dev/null
[ $? -eq 2 ] || { echo "an unknown command is a usage error"; exit 1; }
set -e
"$tool" info --help | grep -q "^usage: bounzer-xm info" || { echo "info --help"; exit 1; }
"$tool" --help | grep -q "^usage: bounzer-xm info" || { echo "--help"; exit 1; }
echo "bounzer-xm info: 1 passed, 0 failed"
