#!/usr/bin/env bash
# Pads in the page (pads_test.mjs) in headless Chromium, with a stand-in for
# the Gamepad API. Skipped (77) without the browser toolchain, Chromium or node.
#   tests/web/run_pads_test.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for tool in emcc chromium node; do
  command -v "$tool" > /dev/null || { echo "skipped: no $tool"; exit 77; }
done
"$root/scripts/build-web.sh" > /dev/null
node --experimental-websocket "$here/pads_test.mjs" "$root/build-web"
