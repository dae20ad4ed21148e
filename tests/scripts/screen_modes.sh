#!/usr/bin/env bash
# F11 and Alt+Enter switch the game between full screen and a resizable
# window, without a window manager and with one (evilwm); --window starts in a
# window. The window takes the sizes expected (and carries the game's icon),
# and the picture keeps its 4:3 in every shape of window, with black bars
# where the window is wider or taller. The keys never reach the game: play
# goes on through Alt+Enter.
#
# Runs on displays of its own, 1920x1080: wider than 4:3, and holding the
# picture twice over in both directions.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

if [ -z "${SCREEN_MODES_MANAGER:-}" ]; then
  command -v evilwm > /dev/null || { echo "FAIL: no evilwm (scripts/install-deps.sh installs it)"; exit 1; }
  for manager in none evilwm; do
    echo "== window manager: $manager"
    SCREEN_MODES_MANAGER=$manager xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$@"
  done
  exit 0
fi

source "$here/../support/game_window.sh"
onFailure() {
  echo "(window manager: $SCREEN_MODES_MANAGER)"
  import -window root "/tmp/screen_modes_failed.png" 2> /dev/null || true
}

if [ "$SCREEN_MODES_MANAGER" = evilwm ]; then
  evilwm -fn fixed > /dev/null 2>&1 &
  others+=($!)
  sleep 1
  kill -0 "${others[0]}" 2> /dev/null || fail "evilwm did not start"
fi

# awaitSize W H: waits until the window is W x H; its place is then in X, Y.
awaitSize() {
  local _
  for _ in $(seq 100); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && return 0
    sleep 0.1
  done
  fail "the window is ${WIDTH}x${HEIGHT}, expected $1x$2"
}

# expectPicture: in the window as it stands, the lit pixels lie within the
# largest 4:3 rectangle centred in it and reach close to all its edges (play
# shows stars all over). Frames at a new size take a moment to come, and
# without a window manager the window may take its new size before its new
# place, so its geometry is read again for every look, for up to a minute.
expectPicture() {
  local w h pw ph px py left top right bottom problem _
  for _ in $(seq 30); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    w=$WIDTH
    h=$HEIGHT
    pw=$w
    ph=$((w * 3 / 4))
    if [ "$ph" -gt "$h" ]; then
      ph=$h
      pw=$((h * 4 / 3))
    fi
    px=$(((w - pw) / 2))
    py=$(((h - ph) / 2))
    read -r left top right bottom <<< "$("$python" "$here/../support/picture_box.py" box "$X" "$Y" "$w" "$h" 4)"
    if [ "$left" = none ]; then
      problem="nothing drawn in the ${w}x${h} window"
    # Inside the picture (a pixel of smoothing either side)...
    elif ! { [ "$left" -ge $((px - 1)) ] && [ "$right" -le $((px + pw)) ] && [ "$top" -ge $((py - 1)) ] &&
      [ "$bottom" -le $((py + ph)) ]; }; then
      problem="lit pixels from ($left,$top) to ($right,$bottom) outside the picture ${pw}x${ph}+$px+$py of the ${w}x${h} window"
    # ...and over nearly all of it.
    elif ! { [ $((right - left)) -ge $((pw * 9 / 10)) ] && [ $((bottom - top)) -ge $((ph * 9 / 10)) ]; }; then
      problem="lit pixels from ($left,$top) to ($right,$bottom) cover too little of the picture ${pw}x${ph}+$px+$py"
    else
      echo "  ${w}x${h} window: picture ${pw}x${ph} at ($px,$py), lit from ($left,$top) to ($right,$bottom)"
      return 0
    fi
    sleep 0.5
  done
  fail "$problem"
}

# inPlay: the score line (player one's green) stands at the top of the
# picture, within half a minute; a menu would hide it.
inPlay() {
  local green _
  for _ in $(seq 60); do
    green=$("$python" "$here/../support/picture_box.py" count green "$X" "$Y" "$WIDTH" $((HEIGHT / 10)))
    [ "$green" -gt 50 ] && return 0
    sleep 0.5
  done
  fail "no score line: the game left play ($green green pixels)"
}

# 1. Full screen by default, with the game's own 64x64 icon on the window;
# Enter from the title starts play.
startGame
awaitSize 1920 1080
icon=$(xprop -id "$wid" -notype 32c _NET_WM_ICON)
[[ "$icon" == "_NET_WM_ICON = 64, 64, "* ]] || fail "the window has no 64x64 icon: ${icon:0:60}"
xdotool key --window "$wid" Return
expectPicture
inPlay

# 2. F11: a window twice 640x480, the largest whole factor that leaves room
# on this desktop; the picture fills it.
xdotool key --window "$wid" F11
awaitSize 1280 960
expectPicture

# 3. The window can be resized; the picture stays 4:3 with bars.
xdotool windowsize "$wid" 1000 500
awaitSize 1000 500
expectPicture

# 4. Alt+Enter: full screen again, and the game did not take it for Enter.
xdotool key --window "$wid" alt+Return
awaitSize 1920 1080
expectPicture
inPlay

# SIGTERM ends the game cleanly, with 128 + 15.
kill "$pid"
awaitExit "$pid" 5
[ "$exitStatus" = 143 ] || fail "the game ended with status $exitStatus after SIGTERM"

# 5. --window: a window from the start; F11 makes it full screen.
startGame --window
awaitSize 1280 960
xdotool key --window "$wid" F11
awaitSize 1920 1080
kill "$pid"
awaitExit "$pid" 5
[ "$exitStatus" = 143 ] || fail "the game ended with status $exitStatus after SIGTERM"
pid=""
echo "full screen and window switch as expected ($SCREEN_MODES_MANAGER)"
