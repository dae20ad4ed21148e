#!/usr/bin/env bash
# The browser test: builds the page (scripts/build-web.sh), writes the
# desktop's effects with BUILD/bounzer-sfx and two of its frames with
# BUILD/bounzer-capture (on the display the tests run under, or a virtual one)
# and runs page_test.mjs in headless Chromium. Skipped (77) where the browser toolchain, Chromium or node is
# missing; .ci/run installs them.
#   tests/web/run_page_test.sh BUILD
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
"$root/scripts/build-web.sh" > /dev/null
desktop=$(mktemp -d)
trap 'rm -rf "$desktop"' EXIT
"$build/bounzer-sfx" "$desktop"
printf '301 down Return\n301 up Return\n' > "$desktop/input.txt"
capture=("$build/bounzer-capture" --frames 701 --input "$desktop/input.txt"
         --shot "300:$desktop/frame300.png" --shot "700:$desktop/frame700.png")
if [ -n "${DISPLAY:-}" ]; then
  SDL_AUDIODRIVER=dummy "${capture[@]}"
else
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "${capture[@]}"
fi
node --experimental-websocket "$here/page_test.mjs" "$root/build-web" "$desktop"
