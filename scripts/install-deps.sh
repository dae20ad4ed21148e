#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, skipping
# the install when everything is already there. With --web, also what the
# browser build and its tests need (emscripten, Chromium); with --deb, what
# making the Debian package needs (scripts/build-deb.sh); with --lint, lintian
# to check that package.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libgl1-mesa-dri libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xfonts-base xdotool imagemagick x11-utils sox
          python3 python3-numpy python3-prometheus-client valgrind libxmp-dev evilwm libwebsockets-dev)
for option in "$@"; do
  case $option in
    --web) packages+=(emscripten chromium chromium-driver fonts-dejavu-core) ;;
    --deb) packages+=(dpkg-dev file) ;;
    --lint) packages+=(lintian) ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
