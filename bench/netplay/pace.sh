#!/usr/bin/env bash
# A room of three through a bounzer-relay on 127.0.0.1 where one site's
# drawing is held to 15 pictures a second: two predicting bounzer-capture
# sites (--rollback) and a desktop site (bounzer --join, its drawing held by
# BOUNZER_PICTURES_PER_SECOND). Each site's game time (frames stepped × 16.667
# ms) over the wall time it played: 100 % is real time.
# A benchmark, not a test: it passes or fails nothing.
# Usage: pace.sh BUILD-DIR [FRAMES [PICTURES-PER-SECOND]]   (default 1800 frames, 30 s; 15)
set -euo pipefail
build=$(cd "$1" && pwd)
frames=${2:-1800}
perSecond=${3:-15}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/display.sh"
source "$here/../../tests/support/netplay_room.sh"

for delay in "0 0" "20 10"; do
  read -r oneWay jitter <<< "$delay"
  name=delay$oneWay
  startRelay "relay-$name" --delay "$oneWay" --jitter "$jitter"
  { hostInput $((frames - 100)); } > "$work/host.txt"
  mouseInput 2 $((frames - 100)) > "$work/guest.txt"
  site "$name-host" / --rollback --sites 3 --frames "$frames" --input "$work/host.txt"
  host=$sitePid
  room=$(roomOf "$name-host") || fail "the host made no room"
  site "$name-guest" "/$room" --rollback --frames "$frames" --input "$work/guest.txt"
  guest=$sitePid
  BOUNZER_PICTURES_PER_SECOND=$perSecond timeout 300 "$build/bounzer" --window --join "ws://127.0.0.1:$port/$room" \
    > "$work/$name-held.out" 2> "$work/$name-held.err" &
  held=$!
  pids+=($held)
  # The held site's window has the focus, or its game would be away.
  wid=$(timeout 60 xdotool search --sync --name '^Bounzer$' | head -n 1) || fail "no window"
  xdotool windowfocus --sync "$wid" 2> /dev/null || true
  wait "$host" || fail "$name: the host ended with $?"
  wait "$guest" || fail "$name: the guest ended with $?"
  kill "$held" 2> /dev/null || true
  wait "$held" 2> /dev/null || true
  kill "$relayPid"
  echo "one way $oneWay ms + 0..$jitter ms, $frames frames:"
  for s in host guest; do
    f=$(figure "$name-$s" frames)
    ms=$(figure "$name-$s" play-ms)
    awk -v s="$s" -v f="$f" -v ms="$ms" 'BEGIN { printf "  %-32s %5d frames in %6d ms: game time %5.1f %% of the wall clock\n", s " (drawing every frame)", f, ms, 100 * f * 1000 / 60 / ms }'
  done
  # The held site's last word while the others still played.
  line=$(awk -v n="$frames" '/^bounzer: pace / { split($3, f, "="); if (f[2] + 0 <= n) last = $0 } END { print last }' "$work/$name-held.out")
  [ -n "$line" ] || fail "$name: the held site said nothing of its pace"
  awk -v line="$line" -v per="$perSecond" 'BEGIN { split(line, w, " "); split(w[3], f, "="); split(w[4], t, "="); split(w[5], p, "=");
    printf "  %-32s %5d frames in %6d ms: game time %5.1f %% of the wall clock, %.1f pictures a second\n",
      "held (" per " pictures a second)", f[2], t[2], 100 * f[2] * 1000 / 60 / t[2], p[2] * 1000 / t[2] }'
  [ "$(figure "$name-host" hash)" = "$(figure "$name-guest" hash)" ] || echo "  ($name: the capture sites' hashes differ!)"
done
