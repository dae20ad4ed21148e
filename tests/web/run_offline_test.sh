#!/usr/bin/env bash
# The page installed and offline: builds the page (scripts/build-web.sh) and runs offline_test.mjs in
# headless Chromium against a server of its own on 127.0.0.1, which it stops and starts again with a second
# build. Skipped (77) where the browser toolchain, Chromium or node is missing.
#   tests/web/run_offline_test.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for tool in emcc chromium node; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: no $tool (install emscripten, chromium and nodejs to run the browser tests)"
    exit 77
  fi
done
"$root/scripts/build-web.sh" > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node --experimental-websocket "$here/offline_test.mjs" "$root/build-web" "$work" "$root/src/web/build_offline.cmake"
