#!/usr/bin/env bash
# bounzer-sfx writes six mono 16-bit 44100 Hz WAV files whose samples are the
# effects the game plays (the same bytes the synthesizer's hash test pins).
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bounzer-sfx" "$work"
lengths=(22050 28000 44100 11025 30000 11025)
for i in 0 1 2 3 4 5; do
  file="$work/effect$i.wav"
  size=$(stat -c %s "$file")
  want=$((44 + 2 * lengths[i]))
  [ "$size" -eq "$want" ] || { echo "effect$i.wav: $size bytes, want $want"; exit 1; }
  # RIFF/WAVE, PCM, 1 channel, 44100 Hz, 88200 bytes/s, 2-byte frames, 16 bits.
  header=$(head -c 36 "$file" | tail -c +9 | od -A n -t x1 | tr -d ' \n')
  [ "$header" = "57415645666d7420100000000100010044ac00008858010002001000" ] ||
    { echo "effect$i.wav: unexpected header $header"; exit 1; }
done
sum=$(for i in 0 1 2 3 4 5; do tail -c +45 "$work/effect$i.wav"; done | sha256sum | cut -d' ' -f1)
[ "$sum" = 6aa6a1c47912572aab5b31a24354547abd429e23d8564aee10690b0c61eda0b8 ] ||
  { echo "effect samples changed: $sum"; exit 1; }

# Without a writable folder it fails with a message.
if "$build/bounzer-sfx" "$work/missing/folder" 2>"$work/err"; then echo "wrote into a missing folder"; exit 1; fi
grep -q "cannot write" "$work/err"
if "$build/bounzer-sfx" 2>/dev/null; then echo "ran without a folder"; exit 1; fi
echo ok
