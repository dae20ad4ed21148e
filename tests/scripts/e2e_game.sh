#!/usr/bin/env bash
# Plays the real game the way a person would, on a virtual display with the
# disk audio driver: the intro, the automatic start, the main menu, the options,
# a new game for two players (arrows, W/A/S/D, the mouse), misses, the game
# over with its explosion and the return to the menu, the goodbye text and the
# exit. Checks what is on screen, what reached the sound output (the hits at
# their pitches, the misses, the game over), the exit status and that the
# process is gone.
#
# The game runs in real time on a software renderer, so every step waits for
# what it expects to see (with a generous limit) instead of sleeping blindly.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/game_window.sh"
# A failure keeps the screenshots and the game's output for looking at, in
# the folder $keep if set, else in the build's e2e-failed folder (emptied first).
onFailure() {
  local into=${keep:-$build/e2e-failed}
  [ -n "${keep:-}" ] || rm -rf "$into"
  mkdir -p "$into" && cp "$work"/*.png "$work"/*.txt "$work"/out.raw "$into"/ 2> /dev/null || true
  echo "screenshots and the game's output kept in $into"
}

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"
startGame
started=$SECONDS

# The picture fills the screen with its aspect kept: a 640x480 point (x, y)
# lands at (x, y) * scale + offset.
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
scale=$(awk -v w="$sw" -v h="$sh" 'BEGIN { s = w / 640; if (h / 480 < s) s = h / 480; print s }')
ox=$(awk -v w="$sw" -v s="$scale" 'BEGIN { printf "%d", (w - 640 * s) / 2 }')
oy=$(awk -v h="$sh" -v s="$scale" 'BEGIN { printf "%d", (h - 480 * s) / 2 }')

# shoot NAME: a new screenshot, kept as a numbered file; prints its name.
shoot() {
  shot=$(($(cat "$work/shots" 2> /dev/null || echo 0) + 1))
  echo "$shot" > "$work/shots"
  local file="$work/$(printf '%03d' "$shot")-$1.png"
  import -window root "$file"
  echo "$file"
}
# countIn FILE X Y W H CONDITION: pixels of a 640x480-space rectangle of a
# screenshot that meet an ImageMagick fx condition (r, g, b in 0..1).
countIn() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 cond=$6 geometry
  geometry=$(awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v s="$scale" -v ox="$ox" -v oy="$oy" \
    'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, x * s + ox, y * s + oy }')
  convert "$file" -crop "$geometry" +repage -fx "($cond) ? 1 : 0" -format '%[fx:round(mean * w * h)]' info:
}
# count NAME X Y W H CONDITION: the same for a new screenshot.
count() {
  local name=$1
  shift
  countIn "$(shoot "$name")" "$@"
}
# waitFor NAME SECONDS MINIMUM X Y W H CONDITION
waitFor() {
  local name=$1 seconds=$2 minimum=$3
  shift 3
  local deadline=$((SECONDS + seconds)) n
  while :; do
    kill -0 "$pid" 2> /dev/null || fail "the game ended while waiting for $name"
    n=$(count "$name" "$@")
    [ "$n" -ge "$minimum" ] && { echo "seen: $name ($n pixels)"; return 0; }
    [ $SECONDS -ge $deadline ] && fail "$name not seen within $seconds s (best $n pixels)"
    sleep 1
  done
}
# waitForNo NAME SECONDS MAXIMUM X Y W H CONDITION: until at most MAXIMUM pixels meet it.
waitForNo() {
  local name=$1 seconds=$2 maximum=$3
  shift 3
  local deadline=$((SECONDS + seconds)) n
  while :; do
    kill -0 "$pid" 2> /dev/null || fail "the game ended while waiting for no $name"
    n=$(count "$name" "$@")
    [ "$n" -le "$maximum" ] && { echo "gone: $name ($n pixels)"; return 0; }
    [ $SECONDS -ge $deadline ] && fail "$name still there after $seconds s ($n pixels)"
    sleep 1
  done
}
white='r > 0.6 && g > 0.6 && b > 0.6'
grey='r > 0.4 && r < 0.6 && abs(r - g) < 0.04 && abs(g - b) < 0.04'
blue='b > 0.45 && r < 0.35 && g < 0.35'
orange='r > 0.75 && g > 0.25 && g < 0.85 && b < 0.35'
green='g > 0.5 && r < 0.25 && b < 0.25'
red='r > 0.5 && g < 0.25 && b < 0.25'

# 1. The intro title in the middle, light grey.
waitFor intro 30 300 220 200 200 100 "$white"
# 2. Play starts by itself after about 8 s: the arena's bright blue edges.
waitFor play 180 200 0 0 640 480 "$blue"
# Game time never runs ahead of real time, so play cannot start before the
# intro's 8.2 s have passed; slow software frames may make it later.
intro=$((SECONDS - started))
[ "$intro" -ge 7 ] || fail "play started ${intro} s after the window appeared, before the intro's 8 s"
echo "play started by itself ${intro} s after the window appeared"
# 3. Enter opens the main menu: the selected line in white, the others grey.
press Return
waitFor menu 60 400 40 100 560 240 "$grey"
# 4. Options: down twice to the options line. The cursor stays on line 2, so
# up twice to the number of players: three become one, then two.
press Down Down Return
press Up Up Return Return
# Player 2's controller: mouse -> computer -> arrows -> W/A/S/D.
press Down Down Return Return Return
# Down again skips the absent third player and lands on the back line.
press Down Return
# 5. Back in the main menu on its options line: up twice and start a game.
press Up Up
xdotool key Return
# 6. Nobody defends from now on: misses, then the game over explosion, then the
# menu. On a busy machine all of that can be over while the checks below take
# their screenshots, so the explosion is watched for from the start, straight
# from the X server, which also catches moments too short for screenshots. Its
# first second fills the middle of the picture with orange, several times what
# the ball's glow, the stars and a miss's sparks give. (The misses themselves
# are looked for in the sound output at the end: on screen their sparks, a
# burst of small dots for half a second, come too close to what the ball's
# glow on a near wall shows to be told apart reliably.)
explosionSeen 300 > "$work/explosion.txt" &
explosionWatcher=$!
# The menu gives way to play, with the score line: player 1 in green, player 2
# in red. One screenshot shows all three, so that the checks keep up with a
# game that may soon be over.
deadline=$((SECONDS + 60))
while :; do
  kill -0 "$pid" 2> /dev/null || fail "the game ended while waiting for play"
  file=$(shoot play-scores)
  menu=$(countIn "$file" 40 100 560 240 "$grey")
  green=$(countIn "$file" 0 0 320 60 "$green")
  red=$(countIn "$file" 320 0 320 60 "$red")
  [ "$menu" -le 50 ] && [ "$green" -ge 100 ] && [ "$red" -ge 100 ] && break
  [ $SECONDS -ge $deadline ] && fail "no play with both scores within 60 s (menu $menu, green $green, red $red)"
  sleep 0.5
done
echo "seen: play without the menu, scores in green ($green pixels) and red ($red pixels)"

# 7. Both players steer for a while: arrows, W/A/S/D and the mouse. On a busy
# machine the game may be over by now; the keys then reach the menu's game.
xdotool windowfocus --sync "$wid" 2> /dev/null || true
xdotool keydown Left; sleep 0.6; xdotool keyup Left
xdotool keydown w; sleep 0.6; xdotool keyup w
for _ in 1 2 3 4 5; do xdotool mousemove_relative -- 15 -10; sleep 0.1; done

wait "$explosionWatcher" || fail "the explosion was not seen: $(cat "$work/explosion.txt")"
echo "explosion $(cat "$work/explosion.txt")"
waitFor menu-again 60 400 40 100 560 240 "$grey"

# 8. The goodbye line is the last of the main menu: up once wraps to it.
press Up Return
waitFor goodbye 60 300 0 0 640 480 "$white"

# 9. Escape during the goodbye ends the program at once, with status 0.
# It waits for no frame after the key: the game is gone.
xdotool windowfocus --sync "$wid" 2> /dev/null || true
xdotool key Escape
awaitExit "$pid" 5
[ "$exitStatus" = running ] && fail "the game did not end within 5 s of Escape"
pid=""
[ "$exitStatus" -eq 0 ] || fail "exit status $exitStatus"

# 10. Sound: the output holds music throughout and louder moments for effects.
bytes=$(stat -c %s "$work/out.raw")
[ "$bytes" -gt $((44100 * 4 * 20)) ] || fail "only $bytes bytes of sound output"
rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/out.raw" -n stat 2>&1 | awk '/RMS *amplitude/ { print $3 }')
awk -v r="$rms" 'BEGIN { exit !(r > 0.02) }' || fail "the sound output is nearly silent (RMS $rms)"
echo "sound: $bytes bytes, RMS $rms"
# The computer's rallies in the intro and the menus hit every wall: the hit
# effect must be heard at more than one of its wall-dependent playback rates.
# The game left alone must be heard to miss and to end.
mkdir "$work/sfx"
"$build/bounzer-sfx" "$work/sfx" > /dev/null || fail "bounzer-sfx failed"
"$python" "$here/../support/effects_heard.py" "$work/out.raw" "$work/sfx" > "$work/heard.txt" ||
  { cat "$work/heard.txt"; fail "the effects of play were not all heard"; }
tail -n 1 "$work/heard.txt"
echo "all steps seen; exit status 0"
