#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, skipping
# the install when everything is already there. With --web, also what the
# browser build and its tests need (emscripten, Chromium, and HAProxy with
# OpenSSL and curl for the relays behind TLS, scripts/serve-cluster.sh); with
# --deb, what making the Debian packages needs (scripts/build-deb.sh) and
# checking the relay's service unit; with --lint, lintian and appstreamcli to
# check them and the game's AppStream metadata.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libgl1-mesa-dri libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xfonts-base xdotool imagemagick x11-utils sox
          python3 python3-numpy python3-prometheus-client python3-debian valgrind libxmp-dev evilwm libwebsockets-dev libssl-dev)
for option in "$@"; do
  case $option in
    --web) packages+=(emscripten chromium chromium-driver fonts-dejavu-core haproxy openssl curl) ;;
    --deb) packages+=(dpkg-dev file systemd) ;;
    --lint) packages+=(lintian appstream) ;;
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
