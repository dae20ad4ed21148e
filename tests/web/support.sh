# Sourced first by the browser tests' runners (tests/web/run_*_test.sh BUILD ...): here, root and build
# set, and what a runner needs before its test runs.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)

# needs TOOL...: the test skipped (77) where one of them is missing; .ci/run installs them all.
needs() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" > /dev/null; then
      echo "skipped: no $tool (install emscripten, chromium and nodejs to run the browser tests)"
      exit 77
    fi
  done
}

# needsRelay: the test skipped (77) without BUILD/bounzer-relay, built only where libwebsockets is.
needsRelay() {
  if [ ! -x "$build/bounzer-relay" ]; then
    echo "skipped: no $build/bounzer-relay (libwebsockets-dev is missing)"
    exit 77
  fi
}

# buildPage: the page built (scripts/build-web.sh) into $root/build-web.
buildPage() {
  "$root/scripts/build-web.sh" > /dev/null
}

# onDisplay COMMAND...: runs it on the display the tests run under, or on a virtual one.
onDisplay() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1024x768x24" "$@"
  fi
}

# browserTest NAME.mjs ARGS...: one of this folder's node tests, with node's own WebSocket.
browserTest() {
  node --experimental-websocket "$here/$1" "${@:2}"
}
