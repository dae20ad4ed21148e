#!/usr/bin/env bash
# The folders under src/ depend on each other in one direction only: shell
# starts everything, game runs the frame and the rules over render, audio and
# music, and all of them may read data; music plays through audio; replay
# keeps the frames' inputs for the shell and knows nothing of the game but its
# input record (game/input.h); netplay shares the game between sites over
# net's relay, and join runs such a game on the desktop as shell runs a local
# one; platform implements the device interfaces from the side. An include against that
# direction (and so any circle between folders) fails here, named.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../../src"
declare -A allowed=(
  [shell]="game replay render audio music data"
  [replay]="game"
  [game]="render audio music data"
  [render]="data"
  [music]="audio data"
  [audio]="data"
  [data]=""
  [gl]="render"
  [platform]="shell gl render audio data"
  [web]="shell game replay gl render audio music data platform net netplay"
  [net]=""
  [netplay]="game net"
  [join]="shell netplay net game render"
)
bad=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "src/$folder: a folder with no place in the direction; add it here"
    bad=1
    continue
  fi
  while IFS=: read -r file line include; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<< "$include")
    [ "$target" = "$folder" ] && continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *)
        echo "src/$folder/$(basename "$file"):$line includes $target/, against the direction"
        bad=1
        ;;
    esac
  done < <(grep -nH -E '^#include "[a-z_]+/' "$dir"* || true)
done
while IFS=: read -r file line include; do
  echo "src/replay/$(basename "$file"):$line includes more of the game than its input record"
  bad=1
done < <(grep -nH -E '^#include "game/' "$src"/replay/* | grep -v '"game/input.h"' || true)
[ "$bad" -eq 0 ] && echo "every include between folders follows the direction"
exit "$bad"
