# Sourced by the script tests that play rooms of bounzer-capture sites through
# a bounzer-relay on 127.0.0.1: their work folder, their children (stopped on
# the way out), and the steps they share. Needs $build and display.sh first.
[ -x "$build/bounzer-relay" ] || { echo "skipped: no bounzer-relay in this build"; exit 77; }
work=$(mktemp -d)
pids=()
# The children are timeout's, which passes SIGTERM on to the program it runs.
trap 'for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1 (in $work)"
  for f in "$work"/*.err "$work"/*.out; do [ -s "$f" ] && { echo "--- $f"; tail -n 5 "$f"; }; done
  exit 1
}
# Rooms of predicting sites start slowly on a loaded machine: two minutes.
waitForLineSeconds=120
source "$(dirname "${BASH_SOURCE[0]}")/wait_for_line.sh"
# startRelay NAME OPTION...: a relay on 127.0.0.1; sets $port.
startRelay() {
  local name=$1
  shift
  timeout 600 "$build/bounzer-relay" --bind 127.0.0.1 --port 0 "$@" > "$work/$name.out" 2> "$work/$name.err" &
  pids+=($!)
  relayPid=$!
  port=$(waitForLine "$work/$name.out" "listening on port" | grep -oE '[0-9]+$') || fail "the relay did not start"
}
# site NAME PATH OPTION...: a capture site in the background, its output in
# $work/NAME.*; sets $sitePid.
site() {
  local name=$1 path=$2
  shift 2
  timeout 300 "$build/bounzer-capture" --join "ws://127.0.0.1:$port$path" --trace "$work/$name.txt" "$@" \
    > "$work/$name.out" 2> "$work/$name.err" &
  sitePid=$!
  pids+=($sitePid)
}
# roomOf NAME: the room code the host site NAME printed.
roomOf() {
  waitForLine "$work/$1.out" "^room " | awk '{ print $2 }'
}
# figure NAME KEY: KEY's value in site NAME's line of figures.
figure() {
  grep -m 1 '^netplay ' "$work/$1.out" | tr ' ' '\n' | sed -n "s/^$2=//p"
}
# The host's steering: the intro skipped, the main menu, START; then the
# arrows held now this way, now that way, until frame END.
hostInput() {
  echo "20 down Return"; echo "21 up Return"
  echo "60 down Return"; echo "61 up Return"
  echo "100 down Return"; echo "101 up Return"
  for f in $(seq 200 120 "$1"); do echo "$f down Left"; echo "$((f + 50)) up Left"; echo "$((f + 60)) down Right"; echo "$((f + 100)) up Right"; done
}
# Another site's steering: the mouse, moved every few frames, differently per SEED.
mouseInput() {
  for f in $(seq 150 7 "$2"); do echo "$f mouse $(((f * $1) % 23 - 11)) $(((f * 3 * $1) % 19 - 9))"; done
}
