#!/usr/bin/env bash
# A room of three desktop sites (bounzer --join, each on a virtual display of
# its own, so that each has the focus) through a bounzer-relay on 127.0.0.1,
# where one site's drawing is held to 15 pictures a second
# (BOUNZER_PICTURES_PER_SECOND) and the others draw as fast as they can. After
# SECONDS of play, each site's game time (frames stepped × 16.667 ms) over the
# wall time since its game began, 100 % being real time, and the pictures it
# drew a second.
# A benchmark, not a test: it passes or fails nothing.
# Usage: pace.sh BUILD-DIR [SECONDS [PICTURES-PER-SECOND]]   (default 30 s; 15)
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-30}
perSecond=${3:-15}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/display.sh"
source "$here/../../tests/support/netplay_room.sh"

# display NAME: a virtual display of its own, its name in $shown.
display() {
  Xvfb -displayfd 3 -screen 0 800x600x24 -noreset -r 3> "$work/$1.display" > /dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do [ -s "$work/$1.display" ] && break; sleep 0.1; done
  [ -s "$work/$1.display" ] || fail "no display for $1"
  shown=":$(head -n 1 "$work/$1.display")"
}
# desktop NAME DISPLAY PICTURES PATH: a desktop site; its pid in $desktopPid.
desktop() {
  DISPLAY=$2 BOUNZER_PICTURES_PER_SECOND=$3 timeout $((seconds + 200)) "$build/bounzer" --window \
    --join "ws://127.0.0.1:$port$4" > "$work/$1.out" 2> "$work/$1.err" &
  desktopPid=$!
  pids+=($desktopPid)
}
focus() {
  local wid
  wid=$(DISPLAY=$1 timeout 60 xdotool search --sync --name '^Bounzer$' | head -n 1) || fail "no window on $1"
  DISPLAY=$1 xdotool windowfocus --sync "$wid" 2> /dev/null || true
}
pace() { # NAME: the newest pace line's frames, ms and pictures
  grep '^bounzer: pace ' "$work/$1.out" | tail -n 1 | sed -E 's/.* frames=([0-9]+) ms=([0-9]+) pictures=([0-9]+).*/\1 \2 \3/'
}

display second
second=$shown
echo "load average: $(cut -d " " -f 1-3 /proc/loadavg)"
display third
third=$shown
for setting in "0 0" "20 10"; do
  read -r oneWay jitter <<< "$setting"
  name=delay$oneWay
  startRelay "relay-$name" --delay "$oneWay" --jitter "$jitter"
  # 1000 pictures a second: not held, but saying its pace.
  desktop "$name-host" "$DISPLAY" 1000 /
  sites=($desktopPid)
  room=$(waitForLine "$work/$name-host.out" "^bounzer: room " | awk '{ print $3 }') || fail "the host made no room"
  desktop "$name-guest" "$second" 1000 "/$room"
  sites+=($desktopPid)
  desktop "$name-held" "$third" "$perSecond" "/$room"
  sites+=($desktopPid)
  for s in guest held; do waitForLine "$work/$name-$s.out" "^bounzer: room " > /dev/null || fail "$s did not join"; done
  focus "$second"
  focus "$third"
  sleep 2 # the Hellos answered
  focus "$DISPLAY"
  DISPLAY=$DISPLAY xdotool key Return
  for s in host guest held; do
    waitForLine "$work/$name-$s.out" "^bounzer: pace " > /dev/null || fail "$name: the $s's game did not begin"
  done
  sleep "$seconds"
  echo "one way $oneWay ms + 0..$jitter ms, $seconds s of play:"
  for s in host guest held; do
    read -r f ms p < <(pace "$name-$s")
    label=$([ $s = held ] && echo "held to $perSecond pictures a second" || echo "$s, drawing freely")
    awk -v s="$label" -v f="$f" -v ms="$ms" -v p="$p" 'BEGIN {
      printf "  %-36s %5d frames in %6d ms: game time %5.1f %% of the wall clock; %5.1f pictures a second\n",
        s, f, ms, 100 * f * 1000 / 60 / ms, p * 1000 / ms }'
  done
  for p in "${sites[@]}"; do kill "$p" 2> /dev/null || true; done
  for p in "${sites[@]}"; do wait "$p" 2> /dev/null || true; done
  grep -h "OUT OF SYNC" "$work/$name"-*.err || true
  kill "$relayPid"
done
