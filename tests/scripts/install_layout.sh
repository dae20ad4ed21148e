#!/usr/bin/env bash
# `cmake --install` puts the game, its desktop entry, its icon and its
# AppStream metadata where a desktop looks for them, and the entry names what
# was installed; the tools, the manual pages, the copyright file and the
# changelog go where a system keeps them.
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
test -f "$prefix/share/metainfo/bounzer.metainfo.xml"
test -f "$prefix/share/man/man6/bounzer.6.gz"
for tool in bounzer-xm bounzer-xm-play bounzer-sfx; do
  # bounzer-xm finds its player beside itself.
  test -x "$prefix/bin/$tool"
  test -f "$prefix/share/man/man1/$tool.1.gz"
done
test -f "$prefix/share/doc/bounzer/copyright"
test -f "$prefix/share/doc/bounzer/changelog.gz"
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$desktop"; fi
echo "installed into $prefix"
