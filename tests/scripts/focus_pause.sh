#!/usr/bin/env bash
# Losing the focus pauses the game and regaining it resumes play without a
# jump. First on the simulated clock, where the frames can be counted: no frame
# runs while the application is inactive, and the first one after it moves the
# ball by one limited 64 ms step however long the pause was. Then in the real
# game on a virtual display, where another window takes the focus: the picture
# stands still until the game has the focus again.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/game_window.sh"

# 1. A new game from the main menu; the focus goes at frame 900 and comes back
# at frame 1200 (4.8 s of simulated time later).
cat > "$work/input.txt" << 'INPUT'
600 down Return
601 up Return
700 down Return
701 up Return
900 focus 0
1200 focus 1
INPUT
"$build/bounzer-capture" --frames 1260 --input "$work/input.txt" --trace "$work/trace.txt"
awk '
  function field(name,   i, kv) {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
  }
  function distance(a, b,   p, q) {
    split(a, p, ","); split(b, q, ",")
    return sqrt((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2 + (p[3] - q[3]) ^ 2)
  }
  {
    frame = field("frame") + 0; ball[frame] = field("ball"); ms[frame] = field("ms") + 0
    level[frame] = field("level") + 0; over[frame] = field("gameover") + 0
    if (frame >= 900 && frame < 1200) ranWhileInactive++
  }
  END {
    if (ranWhileInactive) { print ranWhileInactive " frames ran while the game was inactive"; exit 1 }
    if (!(899 in ball) || !(1200 in ball) || !(1201 in ball)) { print "frames around the pause are missing"; exit 1 }
    if (level[899] != 1 || level[1201] != 1 || over[899] != 0 || over[1201] != 0) {
      print "not in play around the pause"; exit 1
    }
    if (ms[1200] != 64) { print "the first frame after the pause took " ms[1200] " ms, expected 64"; exit 1 }
    before = distance(ball[898], ball[899])    # one 16 ms frame before the pause
    across = distance(ball[899], ball[1200])   # the frame after the pause
    after = distance(ball[1200], ball[1201])   # one 16 ms frame after it
    if (before <= 0 || after <= 0) { print "the ball does not move around the pause"; exit 1 }
    if (across > 4.5 * before || across < 3.5 * before) {
      printf "the ball moved %.4f across the pause, expected one 64 ms step (%.4f)\n", across, 4 * before
      exit 1
    }
    printf "paused 300 frames; the ball moved %.4f on resuming, %.4f per 16 ms frame\n", across, before
  }
' "$work/trace.txt"

# 2. The real game. Another window takes the focus: the picture stands still
# (the region compared lies away from that window); back on the game, it moves.
startGame
xmessage -geometry 200x60+0+0 "elsewhere" &
others+=($!)
owid=$(timeout 30 xdotool search --sync --name '^xmessage$' | head -n 1) || fail "no other window"
xdotool windowfocus --sync "$wid"
awaitMoving "the game does not move while it has the focus"
xdotool windowfocus --sync "$owid"
awaitStill "the game moves while another window has the focus"
xdotool windowfocus --sync "$wid"
awaitMoving "the game does not resume when it has the focus again"
kill -0 "$pid" 2> /dev/null || fail "the game ended"
echo "the real game stands still without the focus and resumes with it"
