#!/usr/bin/env bash
# A game recorded in the real game plays again the same: keys given to
# bounzer --record (the intro skipped, a game started, steered, left for the
# menus, the view changed) make a replay that bounzer-capture --replay steps
# through with every recorded state hash matching, whose trace shows what the
# keys did; bounzer --replay plays it to its end and stops by itself. Files
# that are no replay, or cut short, are told apart.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/game_window.sh"

export SDL_AUDIODRIVER=dummy
startGame --window --record "$work/game.bzr"
framesSeen 2 || fail "no frames at the start"
press Return        # the intro skipped: play, the computer on every wall
press Return        # the main menu
press Return        # START: a game of three, arrows on walls 0 and 1
hold Left 1.0       # the arrows' paddles moved
hold Up 0.5
press 2             # view mode 2
press Escape        # back to the intro level
press Return
closeWindow 10 "the recording game"
[ -s "$work/game.bzr" ] || fail "no replay written"

# The capture tool steps the replay, checking the recorded hashes as it goes.
"$build/bounzer-capture" --replay "$work/game.bzr" --trace "$work/trace.txt" > "$log" 2>&1 \
  || fail "the replay did not play the same in the capture tool"
frames=$(wc -l < "$work/trace.txt")
[ "$frames" -gt 60 ] || fail "only $frames frames replayed"
grep -q "level=2 .*music=17" "$work/trace.txt" || fail "the main menu the keys opened is not in the replay"
grep -q "level=1 score=3,3,3" "$work/trace.txt" || fail "the game START began is not in the replay"
echo "replayed $frames frames in the capture tool, every recorded hash matching"

# bounzer --replay plays it at its own pace and ends at its end.
start=$SECONDS
"$build/bounzer" --window --replay "$work/game.bzr" > "$log" 2>&1 &
pid=$!
awaitExit "$pid" 300
[ "$exitStatus" = running ] && fail "bounzer --replay did not end at the replay's end"
pid=""
[ "$exitStatus" -eq 0 ] || fail "bounzer --replay ended with $exitStatus"
echo "bounzer --replay ended by itself after $((SECONDS - start)) s"

# Not a replay: one line and status 2, before any window.
printf 'hello\n' > "$work/not.bzr"
status=0
"$build/bounzer" --replay "$work/not.bzr" > "$work/out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a file that is no replay gave status $status"
[ "$(wc -l < "$work/out")" -eq 1 ] && grep -q "not a replay" "$work/out" || fail "unclear refusal: $(cat "$work/out")"

# Cut short: plays its whole frames, and says so.
size=$(stat -c %s "$work/game.bzr")
head -c $((size * 2 / 3)) "$work/game.bzr" > "$work/cut.bzr"
"$build/bounzer-capture" --replay "$work/cut.bzr" --trace "$work/cut.txt" > "$work/out" 2>&1 \
  || fail "a truncated replay did not play: $(cat "$work/out")"
grep -q "truncated" "$work/out" || fail "a truncated replay was not said to be: $(cat "$work/out")"
cut=$(wc -l < "$work/cut.txt")
[ "$cut" -gt 0 ] && [ "$cut" -lt "$frames" ] || fail "the truncated replay played $cut of $frames frames"
cmp -s <(head -n "$cut" "$work/trace.txt") "$work/cut.txt" || fail "the truncated replay's frames differ"
echo "a file that is no replay refused; a cut one played its $cut whole frames"
