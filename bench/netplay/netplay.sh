#!/usr/bin/env bash
# Two predicting bounzer-capture sites (--rollback) through a bounzer-relay on
# 127.0.0.1 that adds 0, 50 and 100 ms there and back: how many frames after a
# press the paddle moves on the presser's screen and on the other site's, how
# often each site steps again, and the processor each site takes.
# A benchmark, not a test: it passes or fails nothing.
# Usage: netplay.sh BUILD-DIR [FRAMES]   (default 1200 frames, 20 s a game)
set -euo pipefail
build=$(cd "$1" && pwd)
frames=${2:-1200}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/display.sh"
source "$here/../../tests/support/netplay_room.sh"

# The host taps an arrow for 10 frames every second; the guest moves the mouse
# once every second, half a second later. Both after the game has begun.
for f in $(seq 200 60 $((frames - 100))); do
  key=$([ $(((f / 60) % 2)) -eq 0 ] && echo Left || echo Right)
  echo "$f down $key"; echo "$((f + 10)) up $key"
done > "$work/host-taps.txt"
{ hostInput 0; cat "$work/host-taps.txt"; } | sort -n -s -k1,1 > "$work/host.txt"
for f in $(seq 230 60 $((frames - 100))); do
  echo "$f mouse $(((f / 60) % 2 * 40 - 20)) 0"
done > "$work/guest.txt"

# latency PRESSER PLAYER: frames from each of PRESSER's presses to PLAYER's
# paddles first moving after it, on each screen ("own" in frames stepped,
# "other" in time over 16.667 ms): median and largest, and presses never seen.
latency() {
  awk -v presser="$1" -v player="$2" '
    FNR == 1 { screen = (FILENAME ~ /-host\.moves$/) ? "host" : "guest" }
    $1 == "press" && screen == presser { n++; pf[n] = $2; pt[n] = $3 }
    $1 == "moved" && $2 == player { m[screen]++; mf[screen, m[screen]] = $3; mt[screen, m[screen]] = $4 }
    function median(a, k,   i, j, t) {
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return k ? (k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2) : -1
    }
    END {
      other = presser == "host" ? "guest" : "host"
      for (s = 0; s < 2; s++) {
        screen = s ? other : presser; k = 0; lost = 0; top = 0; delete d
        for (i = 1; i <= n; i++) {
          for (j = 1; j <= m[screen] && mt[screen, j] < pt[i]; j++) ;
          if (j > m[screen] || mt[screen, j] - pt[i] > 1000000) { lost++; continue }
          v = screen == presser ? mf[screen, j] - pf[i] : (mt[screen, j] - pt[i]) / 16667
          d[++k] = v; if (v > top) top = v
        }
        printf "%s %.1f %.1f %d/%d\n", (s ? "other" : "own"), median(d, k), top, k - 0, n
      }
    }' "$work/$3-host.moves" "$work/$3-guest.moves"
}

printf "%-8s %-10s %-22s %-22s %-10s %-14s %-9s %-22s\n" "rtt" "site" "own screen: med/max" "other screen: med/max" "rollbacks/s" "again/s (max)" "stalls" "cpu % (stepping %)"
for setting in "0 0 0" "50 20 10" "100 45 10"; do
  read -r rtt delay jitter <<< "$setting"
  name=rtt$rtt
  startRelay "relay-$name" --delay "$delay" --jitter "$jitter"
  site "$name-host" / --rollback --frames "$frames" --input "$work/host.txt" --moves "$work/$name-host.moves"
  host=$sitePid
  room=$(roomOf "$name-host") || fail "the host made no room"
  site "$name-guest" "/$room" --rollback --frames "$frames" --input "$work/guest.txt" --moves "$work/$name-guest.moves"
  guest=$sitePid
  start=$(date +%s%N)
  wait "$host" || fail "$name: the host ended with $?"
  wait "$guest" || fail "$name: the guest ended with $?"
  seconds=$(( ($(date +%s%N) - start) / 1000000 ))
  kill "$relayPid"
  for s in host guest; do
    player=$([ $s = host ] && echo 0 || echo 1)
    read -r own ownMax ownSeen < <(latency $s $player "$name" | awk '$1 == "own" { print $2, $3, $4 }')
    read -r other otherMax otherSeen < <(latency $s $player "$name" | awk '$1 == "other" { print $2, $3, $4 }')
    f=$(figure "$name-$s" frames)
    awk -v rtt="$rtt" -v s="$s" -v own="$own/$ownMax ($ownSeen)" -v other="$other/$otherMax ($otherSeen)" \
        -v f="$f" -v r="$(figure "$name-$s" rollbacks)" -v a="$(figure "$name-$s" stepped-again)" \
        -v l="$(figure "$name-$s" longest)" -v w="$(figure "$name-$s" stalls)" \
        -v cpu="$(figure "$name-$s" cpu-ms)" -v step="$(figure "$name-$s" step-cpu-ms)" -v ms="$seconds" \
        'BEGIN { t = f / 60; printf "%-8s %-10s %-22s %-22s %-10.1f %-14s %-9s %-22s\n", rtt " ms", s, own, other,
                 r / t, sprintf("%.1f (%d)", a / t, l), w, sprintf("%.0f (%.1f)", 100 * cpu / ms, 100 * step / ms) }'
  done
  [ "$(figure "$name-host" hash)" = "$(figure "$name-guest" hash)" ] || echo "($name: the sites' hashes differ!)"
done
echo "own screen: frames stepped from the press to the paddle moving (the input delay is 2);"
echo "other screen: the same in real time over 16.667 ms; (seen/presses). cpu: of one core over the game's"
echo "wall time, start-up and drawing included; stepping: advanceRoom alone, the silent re-steps included."
