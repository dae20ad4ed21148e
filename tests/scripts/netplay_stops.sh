#!/usr/bin/env bash
# Every way a room of bounzer-capture sites stops, through one relay on
# 127.0.0.1, and what each site says and does about it: a site gone quiet is
# waited for by name and the notice goes when it is back; a site killed is
# named on the others' screens; the host killed in the menu, then the next
# host killed in play, leaves the next site hosting, whose keys start the next
# game; Escape leaves from the menu, from play, from the title and from the
# goodbye with status 0, the host's Escape in play going to the shared game;
# a site whose Hello is late when the host begins is in the game all the same;
# no such room, no relay at the address, and the relay gone each end with
# their own status and words.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/netplay_room.sh"
waitForLineSeconds=120
startRelay relay

# press FRAME KEY...: a key pressed at FRAME and let go at the next.
press() {
  local f=$1 k
  shift
  for k in "$@"; do echo "$f down $k"; echo "$((f + 1)) up $k"; f=$((f + 2)); done
}
# levelAt NAME FRAME: the menu level in site NAME's trace at FRAME.
levelAt() {
  grep -m 1 "^frame=$2 " "$work/$1.txt" | sed -n 's/.* level=\(-\{0,1\}[0-9]*\) .*/\1/p'
}
# waitForAfter FILE FIRST THEN: the first line matching THEN after one
# matching FIRST, as waitForLine waits.
waitForAfter() {
  local _ line
  for _ in $(seq $((waitForLineSeconds * 10))); do
    line=$(awk -v a="$2" -v b="$3" '$0 ~ a { seen = 1; next } seen && $0 ~ b { print; exit }' "$1" 2> /dev/null || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}
# childOf PID: the capture that timeout PID runs.
childOf() {
  local _ child
  for _ in $(seq 100); do
    child=$(pgrep -P "$1" | head -n 1) && [ -n "$child" ] && { echo "$child"; return 0; }
    sleep 0.1
  done
  return 1
}
# ended PID WANTED WHAT: the site ended with status WANTED.
ended() {
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq "$2" ] || fail "$3 ended with status $status, not $2"
}

# 1. Hosts leave: a quiet site waited for, the host killed in the menu, the
# next host killed in play, the last one starting games and leaving by Escape.
frames=900
press 60 Return > "$work/h-1.in"; press 100 Return >> "$work/h-1.in"
press 300 Return > "$work/h-2.in"
{ press 700 Return; press 740 Return; press 860 Escape; press 880 Escape; } > "$work/h-3.in"
site h-1 / --sites 3 --frames $frames --input "$work/h-1.in"
h1=$sitePid
room=$(roomOf h-1) || fail "hosts: no room"
site h-2 "/$room" --frames $frames --input "$work/h-2.in"
h2=$sitePid
roomOf h-2 > /dev/null || fail "hosts: the second did not get in" # joins before the third: player 2
site h-3 "/$room" --frames $frames --input "$work/h-3.in"
h3=$sitePid

waitForLine "$work/h-2.txt" "^frame=40 " > /dev/null || fail "hosts: the second never reached frame 40"
second=$(childOf "$h2") || fail "hosts: no second capture"
kill -STOP "$second"
waitForLine "$work/h-1.out" "^notice WAITING 2 S FOR\|PLAYER 2 - RED$" > /dev/null ||
  { kill -CONT "$second" 2> /dev/null || true; fail "hosts: the host did not say it waits for player 2"; }
kill -CONT "$second"
waitForAfter "$work/h-1.out" "^notice WAITING" "^notice$" > /dev/null || fail "hosts: the waiting notice stayed"
echo "hosts: a quiet site is waited for by name, and the notice goes when it is back"

waitForLine "$work/h-1.txt" "^frame=120 " > /dev/null || fail "hosts: the host never reached frame 120"
[ "$(levelAt h-1 120)" = 2 ] || fail "hosts: the menu is not up at frame 120"
kill -KILL "$(childOf "$h1")"
waitForLine "$work/h-2.txt" "^frame=500 " > /dev/null || fail "hosts: the second never reached frame 500"
kill -KILL "$(childOf "$h2")"
ended "$h3" 0 "hosts: the third"
grep -q "^left the room at frame 880$" "$work/h-3.out" || fail "hosts: the third did not leave at its Escape"
for who in "PLAYER 1 - GREEN" "PLAYER 2 - RED"; do
  grep -q "^notice $who LEFT:|THE COMPUTER PLAYS FOR IT NOW$" "$work/h-3.out" || fail "hosts: $who's leaving not said"
done
# The second hosts from the first's leaving and starts play; the third from
# the second's, and opens the menu, starts a game, and goes to the title.
expect=(290:2 400:1 690:1 720:2 760:1 870:0)
for e in "${expect[@]}"; do
  [ "$(levelAt h-3 "${e%:*}")" = "${e#*:}" ] || fail "hosts: level $(levelAt h-3 "${e%:*}") at frame ${e%:*}, not ${e#*:}"
done
grep -q "^frame=745 .* score=3,3,3 " "$work/h-3.txt" || fail "hosts: the third's START began no new game"
head -n 450 "$work/h-2.txt" | cmp -s - <(head -n 450 "$work/h-3.txt") || fail "hosts: the second and third differ"
echo "hosts: killed in the menu and in play, each left a next host that started the next game"

# 2. Escape: a guest in the menu, a guest in play, the host in the goodbye.
frames=600
{ press 20 Return; press 60 Return; press 100 Return; press 300 Return Down Down Down Return; press 400 Escape; } > "$work/e-1.in"
press 200 Escape > "$work/e-2.in"
press 80 Escape > "$work/e-3.in"
site e-1 / --sites 3 --frames $frames --input "$work/e-1.in"
e1=$sitePid
room=$(roomOf e-1) || fail "escape: no room"
site e-2 "/$room" --frames $frames --input "$work/e-2.in"
e2=$sitePid
roomOf e-2 > /dev/null || fail "escape: the second did not get in"
site e-3 "/$room" --frames $frames --input "$work/e-3.in"
e3=$sitePid
for s in 3:80:2 2:200:1 1:400:-1; do
  IFS=: read -r n f level <<< "$s"
  ended "$(eval echo "\$e$n")" 0 "escape: site $n"
  grep -q "^left the room at frame $f$" "$work/e-$n.out" || fail "escape: site $n did not leave at frame $f"
  [ "$(levelAt e-1 $((f - 1)))" = "$level" ] || fail "escape: site $n left at level $(levelAt e-1 $((f - 1))), not $level"
done
grep -q "^notice PLAYER 3 - YELLOW LEFT:" "$work/e-2.out" || fail "escape: the second was not told the third left"
echo "escape: guests leave from the menu and from play, the host from the goodbye, each with status 0"

# 3. A site the room shows when the host begins is in the game, its Hello late.
site r-1 / --sites 2 --frames 200
r1=$sitePid
room=$(roomOf r-1) || fail "race: no room"
site r-2 "/$room" --frames 200 --hello-after 1500
r2=$sitePid
ended "$r1" 0 "race: the host"
ended "$r2" 0 "race: the late site"
cmp -s "$work/r-1.txt" "$work/r-2.txt" || fail "race: the two traces differ"
echo "race: a site whose Hello came after the room showed it played the game"

# 4. What ends a room before or outside the game.
site none /0000000000 --frames 10
ended "$sitePid" 2 "no room"
grep -q "^notice THERE IS NO ROOM WITH THAT CODE$" "$work/none.out" || fail "no room: not said"
timeout 60 "$build/bounzer-capture" --join "ws://127.0.0.1:1/" --frames 10 > "$work/nowhere.out" 2> "$work/nowhere.err" &
ended $! 2 "no relay"
grep -q "^notice CANNOT REACH THE ROOM$" "$work/nowhere.out" || fail "no relay: not said"
site lost / --sites 2 --frames 10
lost=$sitePid
roomOf lost > /dev/null || fail "lost: no room"
kill -KILL "$(childOf "$relayPid")" # gone without a word
ended "$lost" 3 "lost"
grep -q "^notice LOST THE CONNECTION TO THE ROOM$" "$work/lost.out" || fail "lost: not said"
echo "ends: no such room and no relay 2, the relay gone 3, each said"
