#!/usr/bin/env bash
# The page's relay client against the real relay: builds the page
# (scripts/build-web.sh) and runs relay_test.mjs, which starts BUILD/bounzer-relay
# on 127.0.0.1 serving the page and its rooms on one port the kernel picks,
# with a node site in the same room. Skipped (77) where the browser toolchain,
# Chromium, node or the relay (no libwebsockets) is missing.
#   tests/web/run_relay_test.sh BUILD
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
node --experimental-websocket "$here/relay_test.mjs" "$build/bounzer-relay" "$root/build-web"
