#!/usr/bin/env bash
# `cmake --install` puts the game, its desktop entry and its icon where a
# desktop looks for them, and the entry names what was installed.
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
test -x "$prefix/bin/bounzer"
desktop="$prefix/share/applications/bounzer.desktop"
test -f "$desktop"
test -f "$prefix/share/icons/hicolor/scalable/apps/bounzer.svg"
grep -qx 'Exec=bounzer' "$desktop"
grep -qx 'Icon=bounzer' "$desktop"
grep -qx 'Name=Bounzer' "$desktop"
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$desktop"; fi
echo "installed into $prefix"
