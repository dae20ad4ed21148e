#!/usr/bin/env bash
# The browser's build of the rules steps the desktop's game: the plain step
# built to WebAssembly (build-web-cmake/bounzer_steps_node.js, under node)
# prints the same state hashes as BUILD/bounzer-steps over 60,000 frames of
# menus and play with game overs, straight and going back 1 to 8 frames.
# Skipped (77) without the browser toolchain or node.
#   tests/web/run_steps_test.sh BUILD
set -euo pipefail
source "$(dirname "$0")/support.sh"
needs emcc node
buildPage
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Node's own fetch cannot load a file path, which this emscripten's loader tries first.
wasm=(node --no-experimental-fetch "$root/build-web-cmake/bounzer_steps_node.js")
"$build/bounzer-steps" hashes --frames 60000 > "$work/native.txt" 2> /dev/null
"${wasm[@]}" hashes --frames 60000 > "$work/wasm.txt" 2> /dev/null
cmp "$work/native.txt" "$work/wasm.txt" || { echo "the WebAssembly build steps another game"; exit 1; }
"${wasm[@]}" hashes --frames 60000 --rewind > "$work/wasm-rewound.txt" 2> /dev/null
cmp "$work/native.txt" "$work/wasm-rewound.txt" || { echo "the WebAssembly build, going back, steps another game"; exit 1; }
echo "native and WebAssembly builds give the same $(wc -l < "$work/native.txt") state hashes, straight and going back"
