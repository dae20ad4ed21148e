#!/usr/bin/env bash
# bounzer-xm play through SDL's disk driver, which writes the sound output to a file at the pace of a real
# device: what reaches the output is the song, sample for sample what render writes, after the silence
# before play starts. One pass ends by itself, --seconds, q and Ctrl+C stop it; a terminal gets one status
# line rewritten in place and its settings back; no sound output and bad arguments are refused.
set -euo pipefail
build="$1"
data="$(dirname "$0")/../data"
tool="$build/bounzer-xm"
source "$(dirname "$0")/../support/scratch.sh"
export SDL_AUDIODRIVER=disk
fail() { echo "$1"; exit 1; }
# Waits (up to 10 s) until FILE shows a status line, that is until play is under way.
awaitStatus() {
  for _ in $(seq 100); do
    grep -qE "order +[0-9]+  pattern" "$1" 2>/dev/null && return
    sleep 0.1
  done
}

# holds RAW WAV: the raw output holds the WAV's samples byte for byte, starting on a frame once the
# silence before them is skipped.
holds() {
  python3 - "$1" "$2" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
wav = open(sys.argv[2], "rb").read()[44:]
silence = lambda b: len(b) - len(b.lstrip(b"\0"))
if silence(wav) == len(wav):
    sys.exit("the render is silent: nothing to compare")
offset = silence(raw) - silence(wav)
if offset < 0 or offset % 4:
    sys.exit(f"the song does not start on a frame of the output (offset {offset} bytes)")
heard = raw[offset:offset + len(wav)]
if heard != wav:
    frame = next(i for i in range(0, min(len(heard), len(wav)), 4) if heard[i:i + 4] != wav[i:i + 4]) // 4 \
        if len(heard) == len(wav) else len(heard) // 4
    sys.exit(f"the output differs from the render from frame {frame} of {len(wav) // 4}")
if len(raw) - offset - len(wav) > 44100 * 4:
    sys.exit(f"{(len(raw) - offset - len(wav)) // 4} frames went on after the end")
PY
}

# Three seconds from order 1 of the game's module: the output is the render of the same span.
SDL_DISKAUDIOFILE="$work/three.raw" "$tool" play --embedded --order 1 --seconds 3 </dev/null >"$work/three.txt" \
  2>/dev/null || fail "play --seconds 3 failed"
"$tool" render --embedded "$work/three.wav" --order 1 --seconds 3 >/dev/null
holds "$work/three.raw" "$work/three.wav" || fail "play --seconds 3 is not what render writes"
out="$(cat "$work/three.txt")"
grep -qxF -- "--embedded: 16 channels, 31 orders, one pass from order 1 2:33.6" <<<"$out" || fail "header: $out"
grep -qxF "order 1  pattern 1  row 0  0:00.0" <<<"$out" || fail "no status line for order 1: $out"
[ "$(tail -n 1 <<<"$out")" = "played 0:03.0" ] || fail "last line: $out"
grep -q $'\r' <<<"$out" && fail "a status line rewritten in place went to a file"

# Without --seconds one pass, here orders 0, 1 and 2 of a fixture, 3.645 s; a line for each new order.
SDL_DISKAUDIOFILE="$work/pass.raw" "$tool" play "$data/xm/mixed.xm" </dev/null >"$work/pass.txt" 2>/dev/null
out="$(grep '^order' "$work/pass.txt" | cut -d' ' -f1,2)"
[ "$out" = "$(printf 'order 0\norder 1\norder 2')" ] || fail "orders of one pass: $out"
[ "$(tail -n 1 "$work/pass.txt")" = "played 0:03.6" ] || fail "one pass: $(cat "$work/pass.txt")"

# q from a pipe stops a song that would loop for ever (the pipe's end only ends the keys); so does Ctrl+C
# (SIGINT), which still lets the tool close the output and say how much was played.
(awaitStatus "$work/q.txt"; printf q) | SDL_DISKAUDIOFILE="$work/q.raw" timeout 15 "$tool" play --embedded --loop \
  >"$work/q.txt" 2>/dev/null || fail "q did not stop play"
grep -qE '^played 0:[01][0-9]\.' "$work/q.txt" || fail "after q: $(cat "$work/q.txt")"
SDL_DISKAUDIOFILE="$work/int.raw" "$tool" play --embedded --loop </dev/null >"$work/int.txt" 2>/dev/null &
player=$!
sleep 1.5
kill -INT "$player"
wait "$player" || fail "Ctrl+C: exit status $?"
grep -qE '^played 0:[01][0-9]\.' "$work/int.txt" || fail "after Ctrl+C: $(cat "$work/int.txt")"

# On a terminal: one status line rewritten in place, cbreak mode while playing (q needs no Enter), and the
# terminal's settings back afterwards.
if command -v script >/dev/null; then
  (awaitStatus "$work/tty.txt"; printf q) | SDL_DISKAUDIOFILE="$work/tty.raw" timeout 15 script -qfec \
    "stty -a | grep -o -- '-\?icanon\|-\?echo '; '$tool' play --embedded --loop 2>/dev/null; stty -a | grep -o -- '-\?icanon\|-\?echo '" \
    /dev/null >"$work/tty.txt" || fail "play on a terminal did not stop on q"
  tr -d '\r' <"$work/tty.txt" | grep -cxE 'icanon|echo ' | grep -qx 4 || fail "terminal settings: $(cat -A "$work/tty.txt")"
  grep -qE $'\rorder +[0-9]+  pattern +[0-9]+  row +[0-9]+  0:0' "$work/tty.txt" || fail "no status line on the terminal"
fi

set +e
err="$(SDL_AUDIODRIVER=no-such-driver "$tool" play --embedded 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "no sound output must fail with 1"
grep -q "no sound output" <<<"$err" || fail "no sound output: $err"
err="$("$tool" play "$data/bad/too-many-channels.xm" 2>&1 >/dev/null)"
[ $? -eq 1 ] || fail "a hostile file must fail with 1"
[ "$err" = "bounzer-xm: $data/bad/too-many-channels.xm: more than 32 channels" ] || fail "refusal: $err"
"$tool" play --embedded --order 31 2>/dev/null
[ $? -eq 1 ] || fail "an order beyond the song must fail with 1"
"$tool" play --embedded --speed 2 2>/dev/null
[ $? -eq 2 ] || fail "an unknown option is a usage error"
"$tool" play --help | grep -q "^usage: bounzer-xm play" || fail "play --help"
set -e
echo "bounzer-xm play: 1 passed, 0 failed"
