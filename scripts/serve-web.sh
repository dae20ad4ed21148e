#!/usr/bin/env bash
# Serves build-web/ (made by scripts/build-web.sh) on this machine as plain
# static files and prints the address to open.
#   scripts/serve-web.sh [PORT]     (default 8080)
set -euo pipefail
cd "$(dirname "$0")/../build-web"
port=${1:-8080}
echo "Bounzer: open http://localhost:$port/ in a browser (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1
