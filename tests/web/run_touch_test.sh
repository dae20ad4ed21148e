#!/usr/bin/env bash
# The page on a phone by touch alone, and a phone in a room beside the desktop: builds the page
# (scripts/build-web.sh) and runs touch_test.mjs, which starts BUILD/bounzer-relay on 127.0.0.1 serving the
# page and its rooms, and BUILD/bounzer-capture as the desktop site hosting the room (on the display the
# tests run under, or a virtual one). Skipped (77) where the browser toolchain, Chromium, node or the relay
# (no libwebsockets) is missing.
#   tests/web/run_touch_test.sh BUILD [SHOTS]
# SHOTS, when given, keeps the page's pictures (portrait.png, landscape.png, options.png, steered-left.png,
# steered-right.png, room.png).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
for tool in emcc chromium node; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: no $tool (install emscripten, chromium and nodejs to run the browser tests)"
    exit 77
  fi
done
if [ ! -x "$build/bounzer-relay" ]; then
  echo "skipped: no $build/bounzer-relay (libwebsockets-dev is missing)"
  exit 77
fi
"$root/scripts/build-web.sh" > /dev/null
work=${2:-$(mktemp -d)}
mkdir -p "$work"
[ -n "${2:-}" ] || trap 'rm -rf "$work"' EXIT
# The host's Enter ends the title, then the play behind it opens the menu, whose first line starts a game.
printf '%s\n' '60 down Return' '62 up Return' '120 down Return' '122 up Return' '180 down Return' '182 up Return' \
  > "$work/host.txt"
test=(node --experimental-websocket "$here/touch_test.mjs" "$build/bounzer-relay" "$build/bounzer-capture" "$root/build-web" "$work")
if [ -n "${DISPLAY:-}" ]; then
  "${test[@]}"
else
  xvfb-run -a -s "-screen 0 1024x768x24" "${test[@]}"
fi
