#!/usr/bin/env bash
# Builds the game for web browsers into build-web/: index.html, index.js,
# index.wasm and audio-worklet.js, plain static files for any web server
# (scripts/serve-web.sh serves them locally). Installs the browser toolchain
# (Debian's emscripten) first when it is missing. The CMake tree lives in
# build-web-cmake/.
#   scripts/build-web.sh [Release|Debug]
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}
if ! command -v emcc > /dev/null || ! command -v ninja > /dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends emscripten cmake ninja-build
fi
# Debian's emscripten finds its node modules only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S . -B build-web-cmake -G Ninja -DCMAKE_BUILD_TYPE="$type" -DBOUNZER_WEB_OUT="$PWD/build-web" \
  "${launcher[@]}" > /dev/null
cmake --build build-web-cmake -j2
ls -l build-web
