#!/usr/bin/env bash
# The page's relay client against the real relay: builds the page
# (scripts/build-web.sh) and runs relay_test.mjs, which starts BUILD/bounzer-relay
# on 127.0.0.1 serving the page and its rooms on one port the kernel picks,
# with a node site in the same room. Skipped (77) where the browser toolchain,
# Chromium, node or the relay (no libwebsockets) is missing.
#   tests/web/run_relay_test.sh BUILD
set -euo pipefail
source "$(dirname "$0")/support.sh"
needs emcc chromium node
needsRelay
buildPage
browserTest relay_test.mjs "$build/bounzer-relay" "$root/build-web"
