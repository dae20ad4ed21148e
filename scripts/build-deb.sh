#!/usr/bin/env bash
# Makes the Debian packages, the game's with its tools and the relay's
# (bounzer-relay, where libwebsockets is installed), from the project's own
# CMake install rules (CPack), then checks them with lintian, and the game's
# AppStream metadata with appstreamcli, where they are installed
# (scripts/install-deps.sh --lint installs both).
#
#   scripts/build-deb.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build-deb, made as a Release build without the tests;
# an existing Release folder (build/ after ./test.sh or ./run.sh) is used as
# it is, so nothing is built twice. The packages land in BUILD_DIR:
#   sudo apt install ./BUILD_DIR/bounzer_VERSION_ARCH.deb
#   sudo apt install ./BUILD_DIR/bounzer-relay_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
./scripts/install-deps.sh --deb
if [ -f "$build/CMakeCache.txt" ]; then
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  if [ "$type" != Release ]; then
    echo "build-deb: $build is a ${type:-plain} build; the package is made from a Release build" >&2
    exit 2
  fi
  cmake -S . -B "$build" > /dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOUNZER_TESTS=OFF -DBOUNZER_BENCH=OFF > /dev/null
fi
# CPack builds whatever the folder builds before it installs.
cmake --build "$build"
rm -f "$build"/bounzer_*.deb "$build"/bounzer-relay_*.deb
(cd "$build" && cpack -G DEB > cpack.log) || { cat "$build/cpack.log"; exit 1; }
for deb in "$build"/bounzer_*.deb "$build"/bounzer-relay_*.deb; do
  [ -f "$deb" ] || continue
  echo "build-deb: made $deb ($(du -k "$deb" | cut -f1) KB); it depends on:"
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ */  /'
  if command -v lintian > /dev/null; then
    # Errors and warnings fail; what lintian only notes is shown.
    lintian --info --fail-on error,warning "$deb"
    echo "build-deb: lintian passed"
  else
    echo "build-deb: lintian is not installed, so the package was not checked"
  fi
  echo "build-deb: install it with: sudo apt install ./$deb"
done
if command -v appstreamcli > /dev/null; then
  # Its status is not 0 for a warning either.
  appstreamcli validate --no-net desktop/bounzer.metainfo.xml
  echo "build-deb: the AppStream metadata is valid"
else
  echo "build-deb: appstreamcli is not installed, so the AppStream metadata was not checked"
fi
