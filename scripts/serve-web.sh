#!/usr/bin/env bash
# Serves build-web/ (made by scripts/build-web.sh) on this machine and prints
# the address to open. bounzer-relay serves the page and, on the same port,
# the rooms for play across machines (ws://localhost:PORT/ for a new room);
# it is built into build/ first when missing. Without libwebsockets (nothing
# to build the relay with) the page alone is served as plain static files.
#   scripts/serve-web.sh [PORT]     (default 8080)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port=${1:-8080}
relay="$root/build/bounzer-relay"
if [ ! -x "$relay" ] && pkg-config --exists libwebsockets 2> /dev/null; then
  [ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$root/build" --target bounzer-relay -j2 > /dev/null
fi
echo "Bounzer: open http://localhost:$port/ in a browser (Ctrl+C stops the server)"
if [ -x "$relay" ]; then
  exec "$relay" --bind 127.0.0.1 --port "$port" --web "$root/build-web"
fi
echo "(bounzer-relay is not built: serving the page without rooms)"
cd "$root/build-web"
exec python3 -m http.server "$port" --bind 127.0.0.1
