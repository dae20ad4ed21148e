#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the real game as closing its window does,
# whatever it is doing: in play, in the main menu, during the goodbye text and
# the game-over explosion, while a message box is up ("sfx card ?", "3D card ?"
# and "DX8 ?", the missing OpenGL library) and in the empty window left without
# a usable OpenGL. It ends with status 128 plus the signal's number, and no
# message box stays behind. Each phase gets one signal, each signal several
# phases, a box among them.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/game_window.sh"

# endBy SIGNAL PHASE: the signal ends the game, with 128 plus its number and no box left.
endBy() {
  local signal=$1 phase=$2 expected _
  expected=$((128 + $(kill -l "$signal")))
  kill -s "$signal" "$pid"
  awaitExit "$pid" 20
  [ "$exitStatus" = running ] && fail "still running 20 s after SIG$signal during $phase"
  pid=""
  [ "$exitStatus" -eq "$expected" ] || fail "status $exitStatus after SIG$signal during $phase, not $expected"
  awaitNoBox "after SIG$signal during $phase"
  echo "SIG$signal during $phase: status $expected"
}

inPhase() { # SIGNAL PHASE [--until CHECK] KEYS...
  local signal=$1
  shift
  reach "$@"
  endBy "$signal" "$1"
}

inBox() { # SIGNAL TEXT ENVIRONMENT...
  local signal=$1 text=$2
  shift 2
  env "$@" "$build/bounzer" > "$log" 2>&1 &
  pid=$!
  awaitBox "$text"
  endBy "$signal" "the box \"$text\""
}

inPhase TERM play Return
inPhase INT menu Return Return
inPhase HUP goodbye Return Return Up Return
inPhase INT explosion --until explosionSeen Return Return Return
inBox HUP "sfx card ?" SDL_AUDIODRIVER=no-such-driver
inBox TERM "3D card ?" MESA_GL_VERSION_OVERRIDE=2.1
inBox INT "DX8 ?" SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1

# The empty window without a usable OpenGL, once its box is dismissed.
MESA_GL_VERSION_OVERRIDE=2.1 "$build/bounzer" > "$log" 2>&1 &
pid=$!
awaitBox "3D card ?"
xdotool windowfocus --sync "$((box))" 2> /dev/null || true
xdotool key Return
awaitNoBox "once \"3D card ?\" is dismissed"
windows | grep -q ' game$' || fail "no window without a usable OpenGL"
endBy HUP "the empty window without a usable OpenGL"
