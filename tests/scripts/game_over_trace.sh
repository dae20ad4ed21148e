#!/usr/bin/env bash
# Plays a new game started from the main menu with nobody steering, to its end:
# the scores fall on misses, the explosion runs 8 s of game time, then the main
# menu returns with its music.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/display.sh"
source "$here/../support/scratch.sh"

# Enter in play opens the main menu; Enter on its first line starts a game.
cat > "$work/input.txt" <<'INPUT'
600 down Return
601 up Return
700 down Return
701 up Return
INPUT
"$build/bounzer-capture" --frames 2600 --input "$work/input.txt" --trace "$work/trace.txt"

awk '
  function field(name,   i, kv) {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
  }
  {
    level = field("level"); over = field("gameover") + 0; effects = field("effects")
    split(field("score"), s, ",")
    total = s[1] + s[2] + s[3]
  }
  level == 1 && started && over == 0 && total < lastTotal && effects ~ /1/ { misses++ }
  effects ~ /3/ && level == 1 && !started { started = 1 }
  started && over > 0 && !overStart { overStart = NR; if (s[1] > 0 && s[2] > 0 && s[3] > 0) bad = "game over with no player at 0" }
  overStart && !menuAt && level == 2 { menuAt = NR; music = field("music") }
  started { lastTotal = total }
  END {
    if (!started) { print "the new game never started"; exit 1 }
    if (misses < 9) { print "expected at least 9 misses, saw " misses; exit 1 }
    if (!overStart) { print "the game never ended"; exit 1 }
    if (bad != "") { print bad; exit 1 }
    if (!menuAt) { print "the main menu never came back"; exit 1 }
    frames = menuAt - overStart
    if (frames < 495 || frames > 505) { print "the explosion ran " frames " frames, expected 500 (8 s at 16 ms)"; exit 1 }
    if (music != "17") { print "the menu music did not start with the menu: " music; exit 1 }
    print "misses " misses ", explosion " frames " frames"
  }
' "$work/trace.txt"
