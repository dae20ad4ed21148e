#!/usr/bin/env bash
# The browser test: builds the page (scripts/build-web.sh), writes the
# desktop's effects with BUILD/bounzer-sfx and two of its frames with
# BUILD/bounzer-capture (on the display the tests run under, or a virtual one)
# and runs page_test.mjs in headless Chromium. Skipped (77) where the browser toolchain, Chromium or node is
# missing; .ci/run installs them.
#   tests/web/run_page_test.sh BUILD
set -euo pipefail
source "$(dirname "$0")/support.sh"
needs emcc chromium node
buildPage
desktop=$(mktemp -d)
trap 'rm -rf "$desktop"' EXIT
"$build/bounzer-sfx" "$desktop"
printf '301 down Return\n301 up Return\n' > "$desktop/input.txt"
SDL_AUDIODRIVER=dummy onDisplay "$build/bounzer-capture" --frames 701 --input "$desktop/input.txt" \
  --shot "300:$desktop/frame300.png" --shot "700:$desktop/frame700.png"
browserTest page_test.mjs "$root/build-web" "$desktop"
