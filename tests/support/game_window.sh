# Sourced by the script tests that drive the real game's window, after
# display.sh and with build set to the build folder. It gives them:
#   work      a scratch folder, gone at exit with the game (and the processes
#             in others) killed if still running;
#   log       where startGame sends the game's output; fail shows its end;
#   pid, wid  the game started and its window;
#   python    an interpreter with numpy (numpy_python.sh);
# and the functions below. A test may define onFailure, which fail calls
# after saying why (to keep pictures, say).
supportDir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$supportDir/await_exit.sh"
source "$supportDir/numpy_python.sh"
work=$(mktemp -d)
log=$work/log.txt
pid=""
wid=""
others=()
stopAll() {
  # A game waiting on its message box only goes with the box's own process.
  [ -n "$pid" ] && { pkill -9 -P "$pid" 2> /dev/null; kill -9 "$pid" 2> /dev/null; } || true
  local other
  for other in "${others[@]}"; do kill "$other" 2> /dev/null || true; done
  rm -rf "$work"
}
trap stopAll EXIT

# fail WHY: says why, with the end of what the game wrote (a sanitizer's
# report, say), and ends the test.
fail() {
  echo "FAIL: $*"
  [ -s "$log" ] && { echo "--- the game's output:"; tail -n 60 "$log"; }
  declare -F onFailure > /dev/null && onFailure
  exit 1
}

# startGame ARGS...: the game started with ARGS, and its window found.
startGame() {
  "$build/bounzer" "$@" > "$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Bounzer$' | head -n 1) ||
    fail "no window titled Bounzer"
}

# reach PHASE [--until CHECK] KEYS...: the game started and brought to PHASE
# by the keys, with frames coming before and after them (the game thread and
# the message loop at work) and, where given, the function CHECK passing.
reach() {
  local phase=$1 until=""
  shift
  if [ "${1:-}" = --until ]; then
    until=$2
    shift 2
  fi
  startGame
  framesSeen 2 || fail "no frames before $phase"
  press "$@"
  framesSeen 5 || fail "no frames during $phase"
  if [ -n "$until" ]; then
    "$until" || fail "no $phase seen"
  fi
}

# framesSeen N: N new pictures have come since the call, so a key given before
# it has been seen by a whole frame, however slow the frames are.
framesSeen() {
  "$python" "$supportDir/watch_screen.py" --frames "$1" 60 "$pid" > /dev/null
}

# press KEY...: each key given time and then seen by a frame before the next;
# a frame takes a menu's Enter and its cursor moves as they stand.
press() {
  local k
  for k in "$@"; do
    xdotool windowfocus --sync "$wid" 2> /dev/null || true
    xdotool key "$k"
    sleep 0.6
    framesSeen 2 || fail "no frame after the key $k"
  done
}

# hold KEY SECONDS: the key held down that long, then seen by a frame.
hold() {
  xdotool windowfocus --sync "$wid" 2> /dev/null || true
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
  sleep 0.3
  framesSeen 2 || fail "no frame after the key $1"
}

# explosionSeen [SECONDS]: the game-over explosion seen within SECONDS (240
# unless given); prints how much of it. Its first second fills the middle of
# the picture with orange, several times what the ball's glow, the stars and a
# miss's sparks ever give.
explosionSeen() {
  "$python" "$supportDir/watch_screen.py" orange 100 60 440 360 8000 "${1:-240}" "$pid"
}

# closeWindow SECONDS WHAT: asks the window wid to close, as a window
# manager's close button does, and expects the game to end with status 0
# within SECONDS.
closeWindow() {
  python3 "$supportDir/close_window.py" "$wid"
  awaitExit "$pid" "$1"
  [ "$exitStatus" = running ] && fail "still running $1 s after closing $2"
  pid=""
  [ "$exitStatus" -eq 0 ] || fail "status $exitStatus after closing $2"
}

# windows: the top-level windows named Bounzer, one per line: "ID game" for
# the game's own window (it has a class), "ID box" for a message box (none).
windows() {
  xwininfo -root -children | awk '$2 == "\"Bounzer\":" { print $1, ($3 == "()" ? "box" : "game") }'
}

# awaitBox TEXT: a message box is up and the game has said TEXT; its window
# is then in box.
awaitBox() {
  local _
  for _ in $(seq 600); do
    box=$(windows | awk '$2 == "box" { print $1; exit }')
    [ -n "$box" ] && grep -q -F "bounzer: $1" "$log" && return 0
    kill -0 "$pid" 2> /dev/null || fail "the game ended before showing \"$1\""
    sleep 0.1
  done
  fail "no message box for \"$1\""
}

# awaitNoBox WHAT: no message box is left, looked at again for ten seconds.
awaitNoBox() {
  local _
  for _ in $(seq 100); do
    windows | grep -q ' box$' || return 0
    sleep 0.1
  done
  fail "a message box stays $1"
}

# pictureChanges SECONDS [DISPLAY]: whether two pictures of the middle of the
# screen SECONDS apart differ.
shots=0
pictureChanges() {
  local a="$work/still-$((++shots)).png" b="$work/still-$((++shots)).png"
  DISPLAY=${2:-$DISPLAY} import -window root -crop 600x400+212+184 "$a"
  sleep "$1"
  DISPLAY=${2:-$DISPLAY} import -window root -crop 600x400+212+184 "$b"
  [ "$(compare -metric AE "$a" "$b" null: 2>&1 || true)" != "0" ]
}
# awaitMoving WHY [DISPLAY] / awaitStill WHY [DISPLAY]: the picture changes
# within a second / stays the same for two, looked at again for up to a
# minute (a busy machine gets to things late); fails saying WHY otherwise.
awaitMoving() {
  local _
  for _ in $(seq 30); do pictureChanges 1 "${2:-}" && return 0; done
  fail "$1"
}
awaitStill() {
  local _
  for _ in $(seq 20); do pictureChanges 2 "${2:-}" || return 0; done
  fail "$1"
}
