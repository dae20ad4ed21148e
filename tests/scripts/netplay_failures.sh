#!/usr/bin/env bash
# What goes wrong in a room of predicting bounzer-capture sites, end to end
# through a relay on 127.0.0.1 with some delay and jitter: a site whose state
# is nudged is found out of sync on every site; a site killed mid-game leaves
# the others playing to the end, its player under the computer; a stranger in
# the room saying what no site may believe, and breaking the relay's rules,
# is shut out while the two sites play on.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/netplay_room.sh"
[ -x "$build/bounzer-room-intruder" ] || { echo "skipped: no bounzer-room-intruder in this build"; exit 77; }

frames=900
hostInput 850 > "$work/host.txt"
mouseInput 2 880 > "$work/guest.txt"
mouseInput 3 880 > "$work/third.txt"
startRelay relay --delay 10 --jitter 10

# A nudge at frame 400 on the guest alone.
site nudge-host / --rollback --frames $frames --input "$work/host.txt"
host=$sitePid
room=$(roomOf nudge-host) || fail "nudge: the host made no room"
site nudge-guest "/$room" --rollback --frames $frames --input "$work/guest.txt" --nudge-at 400
guest=$sitePid
wait "$host" && fail "nudge: the host played to the end"
wait "$guest" && fail "nudge: the guest played to the end"
at=()
for s in host guest; do
  n=$(grep -oiE "out of sync at frame [0-9]+" "$work/nudge-$s.err" | grep -oE '[0-9]+$') ||
    fail "nudge: the $s did not say it was out of sync"
  at+=("$n")
done
[ "${at[0]}" = "${at[1]}" ] || fail "nudge: the sites name different frames (${at[*]})"
[ "${at[0]}" -gt 390 ] && [ "${at[0]}" -le 600 ] || fail "nudge: out of sync at frame ${at[0]}, not just after 400"
echo "nudge: both sites out of sync at frame ${at[0]}"

# Three sites; the third is killed once it has shown frame 400.
site kill-host / --rollback --sites 3 --frames $frames --input "$work/host.txt"
host=$sitePid
room=$(roomOf kill-host) || fail "kill: the host made no room"
site kill-guest "/$room" --rollback --frames $frames --input "$work/guest.txt"
guest=$sitePid
roomOf kill-guest > /dev/null || fail "kill: the guest did not get in" # the third joins last: player 3
site kill-third "/$room" --rollback --frames $frames --input "$work/third.txt"
third=$sitePid
waitForLine "$work/kill-third.txt" "^frame=400 " > /dev/null || fail "kill: the third site never reached frame 400"
kill -KILL "$(pgrep -P "$third")" # the capture itself, not the timeout that runs it
wait "$host" || fail "kill: the host ended with $?"
wait "$guest" || fail "kill: the guest ended with $?"
grep -q "level=1 score=3,3,3 .* control=0,2,1$" "$work/kill-host.txt" || fail "kill: no game of three people"
for s in host guest; do
  [ "$(figure "kill-$s" frames)" -eq $frames ] || fail "kill: the $s stopped early"
  tail -n 1 "$work/kill-$s.txt" | grep -q " control=0,2,3$" || fail "kill: the third player is not the computer's on the $s's screen"
done
[ "$(figure kill-host hash)" = "$(figure kill-guest hash)" ] || fail "kill: the two left differ at frame $(figure kill-host hash-frame)"
echo "kill: the two left played on to frame $frames alike, the third player the computer's"

# A stranger speaks into a room of two once they play.
site lies-host / --rollback --frames $frames --input "$work/host.txt"
host=$sitePid
room=$(roomOf lies-host) || fail "lies: the host made no room"
site lies-guest "/$room" --rollback --frames $frames --input "$work/guest.txt"
guest=$sitePid
waitForLine "$work/lies-host.txt" "^frame=300 " > /dev/null || fail "lies: the host never reached frame 300"
timeout 60 "$build/bounzer-room-intruder" "ws://127.0.0.1:$port/$room" > "$work/intruder.out" 2> "$work/intruder.err" ||
  fail "lies: the stranger was not shut out as expected (status $?)"
wait "$host" || fail "lies: the host ended with $?"
wait "$guest" || fail "lies: the guest ended with $?"
for s in host guest; do
  [ "$(figure "lies-$s" frames)" -eq $frames ] || fail "lies: the $s stopped early"
done
[ "$(figure lies-host hash)" = "$(figure lies-guest hash)" ] || fail "lies: the sites differ at frame $(figure lies-host hash-frame)"
kill -0 "$relayPid" 2> /dev/null || fail "lies: the relay is gone"
echo "lies: $(tr '\n' ';' < "$work/intruder.out") and the two sites played on alike"
