#!/usr/bin/env bash
# The page as a site of a room: builds the page (scripts/build-web.sh) and runs room_test.mjs, which starts
# BUILD/bounzer-relay on 127.0.0.1 serving the page and its rooms, and BUILD/bounzer-capture as the desktop
# site hosting a room the page joins (on the display the tests run under, or a virtual one). Skipped (77)
# where the browser toolchain, Chromium, node or the relay (no libwebsockets) is missing.
#   tests/web/run_room_test.sh BUILD [SHOTS]
# SHOTS, when given, keeps the page's screenshots (waiting.png, alone.png, playing.png, watching.png).
set -euo pipefail
source "$(dirname "$0")/support.sh"
needs emcc chromium node
needsRelay
buildPage
work=${2:-$(mktemp -d)}
mkdir -p "$work"
[ -n "${2:-}" ] || trap 'rm -rf "$work"' EXIT
# The host's Enter ends the title, then the play behind it opens the menu, whose first line starts a game.
printf '%s\n' '60 down Return' '62 up Return' '120 down Return' '122 up Return' '180 down Return' '182 up Return' \
  > "$work/host.txt"
onDisplay node --experimental-websocket "$here/room_test.mjs" "$build/bounzer-relay" "$build/bounzer-capture" \
  "$root/build-web" "$work"
