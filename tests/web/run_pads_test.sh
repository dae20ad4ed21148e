#!/usr/bin/env bash
# Pads in the page (pads_test.mjs) in headless Chromium, with a stand-in for
# the Gamepad API. Skipped (77) without the browser toolchain, Chromium or node.
#   tests/web/run_pads_test.sh BUILD
set -euo pipefail
source "$(dirname "$0")/support.sh"
needs emcc chromium node
buildPage
browserTest pads_test.mjs "$root/build-web"
