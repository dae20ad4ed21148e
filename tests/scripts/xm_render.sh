#!/usr/bin/env bash
# bounzer-xm render writes 44100 Hz stereo 16-bit WAV files: a fixed length with --seconds, one pass of the
# song without it, and refuses bad arguments and hostile files.
set -euo pipefail
build="$1"
data="$(dirname "$0")/../data"
tool="$build/bounzer-xm"
source "$(dirname "$0")/../support/scratch.sh"

"$tool" render "$data/xm/mixed.xm" "$work/second.wav" --seconds 1 >/dev/null
size=$(stat -c %s "$work/second.wav")
[ "$size" -eq $((44 + 44100 * 4)) ] || { echo "one second is $size bytes"; exit 1; }
[ "$(head -c 4 "$work/second.wav")" = "RIFF" ] || { echo "not a RIFF file"; exit 1; }
[ "$(dd if="$work/second.wav" bs=1 skip=8 count=8 2>/dev/null)" = "WAVEfmt " ] || { echo "not a WAVE file"; exit 1; }

# mixed.xm: orders 0 2 0, restart position 1, pattern 0 of 2 rows and pattern 2 of 64, speed 3 at 140 BPM
# (788 frames a tick). One pass is 2 + 64 + 2 rows; the next row would be order 1 again.
out="$("$tool" render "$data/xm/mixed.xm" "$work/pass.wav")"
[ "$out" = "160752 frames, 3.645 s" ] || { echo "one pass: $out"; exit 1; }
size=$(stat -c %s "$work/pass.wav")
[ "$size" -eq $((44 + 160752 * 4)) ] || { echo "one pass is $size bytes"; exit 1; }
# The pass's length is known only at its end: the header's sizes are set then.
sizes="$(od -An -tu4 -j4 -N4 "$work/pass.wav") $(od -An -tu4 -j40 -N4 "$work/pass.wav")"
[ "$(echo $sizes)" = "$((36 + 160752 * 4)) $((160752 * 4))" ] || { echo "header sizes: $sizes"; exit 1; }
# Started at order 1 the pass is order 1 and 2, then order 1 again.
out="$("$tool" render "$data/xm/mixed.xm" "$work/order.wav" --order 1)"
[ "$out" = "$(( (64 + 2) * 3 * 788 )) frames, 3.538 s" ] || { echo "from order 1: $out"; exit 1; }

set +e
"$tool" render "$data/xm/mixed.xm" "$work/x.wav" --order 3 2>/dev/null
[ $? -eq 1 ] || { echo "an order beyond the song must fail"; exit 1; }
"$tool" render "$data/xm/mixed.xm" "$work/x.wav" --seconds -2 2>/dev/null
[ $? -eq 2 ] || { echo "negative seconds must be a usage error"; exit 1; }
err="$("$tool" render "$data/bad/too-many-channels.xm" "$work/x.wav" 2>&1 >/dev/null)"
[ $? -eq 1 ] || { echo "a hostile file must fail"; exit 1; }
[ "$(wc -l <<<"$err")" -eq 1 ] || { echo "not one line: $err"; exit 1; }
err="$("$tool" render "$data/xm/mixed.xm" "$work/no/such/dir/x.wav" 2>&1 >/dev/null)"
[ $? -eq 1 ] || { echo "an output that cannot be created must fail"; exit 1; }
[ "$err" = "bounzer-xm: $work/no/such/dir/x.wav: cannot create: No such file or directory" ] || {
  echo "unexpected message: $err"; exit 1; }
"$tool" render "$data/xm/mixed.xm" "$work/x.wav" --loop 2>/dev/null
[ $? -eq 2 ] || { echo "an unknown option is a usage error"; exit 1; }
set -e
"$tool" render --help | grep -q "^usage: bounzer-xm render" || { echo "render --help"; exit 1; }
echo "bounzer-xm render: 1 passed, 0 failed"
