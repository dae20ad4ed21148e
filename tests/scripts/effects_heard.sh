#!/usr/bin/env bash
# The end-to-end test hears the play effects in the game's sound output with
# tests/support/effects_heard.py. Here that finder meets outputs whose effects
# are known: the game's own music with hits, misses and a game over added at
# chosen moments (the game over a few frames after a miss, over its tail, as
# when the last two points go in quick succession), and the music alone.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/scratch.sh"
fail() {
  echo "FAIL: $*"
  exit 1
}

source "$here/../support/numpy_python.sh"

"$build/bounzer-xm" render --embedded "$work/music.wav" --seconds 24 > /dev/null || fail "no music rendered"
mkdir "$work/sfx"
"$build/bounzer-sfx" "$work/sfx" > /dev/null || fail "bounzer-sfx failed"

# mix OUT.raw [SECONDS:EFFECT:RATE]...: the music with each effect added at
# full scale to both channels, played at RATE as the mixer plays it.
mix() {
  "$python" - "$here/../support" "$work/music.wav" "$work/sfx" "$@" << 'EOF'
import os, sys, wave
import numpy as np
sys.path.insert(0, sys.argv[1])
from effects_heard import played_at, read_effect
with wave.open(sys.argv[2]) as w:
    music = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, 2)
out = music.copy()
for item in sys.argv[5:]:
    seconds, effect, rate = item.split(":")
    sound = played_at(read_effect(os.path.join(sys.argv[3], "effect%s.wav" % effect)), int(rate))
    start = int(float(seconds) * 44100)
    end = min(len(out), start + len(sound))
    out[start:end] += sound[: end - start, None]
np.clip(out, -32768, 32767).astype("<i2").tofile(sys.argv[4])
EOF
}

# Hits on walls 0 and 3, two misses, the game over 50 ms after the second.
mix "$work/play.raw" 2:0:44100 5:0:44100 10:0:50100 12:0:50100 14:1:44100 17:1:44100 17.05:2:44100
"$python" "$here/../support/effects_heard.py" "$work/play.raw" "$work/sfx" > "$work/play.txt" ||
  { cat "$work/play.txt"; fail "the effects of the mix were not all heard"; }
cat "$work/play.txt"
for expected in "hit 44100 Hz at 2.00" "hit 44100 Hz at 5.00" "hit 50100 Hz at 10.00" "hit 50100 Hz at 12.00" \
  "miss at 14.00" "miss at 17.00" "game over at 17.05"; do
  grep -q "^$expected" "$work/play.txt" || fail "not heard: $expected"
done
grep -q "^heard: hit 44100 Hz 2, hit 46100 Hz 0, hit 48100 Hz 0, hit 50100 Hz 2, hit 52100 Hz 0, hit 54100 Hz 0, miss 2, game over 1$" \
  "$work/play.txt" || fail "heard more or less than was added"

# The music alone holds none of them, and the finder says so.
mix "$work/music.raw"
if "$python" "$here/../support/effects_heard.py" "$work/music.raw" "$work/sfx" > "$work/music.txt"; then
  cat "$work/music.txt"
  fail "effects heard in the music alone"
fi
grep -q "^heard: hit 44100 Hz 0, .*, miss 0, game over 0$" "$work/music.txt" ||
  { cat "$work/music.txt"; fail "something heard in the music alone"; }
echo "all added effects heard at their moments; none in the music alone"
