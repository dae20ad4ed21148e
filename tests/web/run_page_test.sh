#!/usr/bin/env bash
# The browser test: builds the page (scripts/build-web.sh), writes the
# desktop's effects with BUILD/bounzer-sfx and runs page_test.mjs in headless
# Chromium. Skipped (77) where the browser toolchain, Chromium or node is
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
sfx=$(mktemp -d)
trap 'rm -rf "$sfx"' EXIT
"$build/bounzer-sfx" "$sfx"
node --experimental-websocket "$here/page_test.mjs" "$root/build-web" "$sfx"
