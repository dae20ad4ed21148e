#!/usr/bin/env bash
# `cmake --install` puts the game, its desktop entry, its icon and its
# AppStream metadata where a desktop looks for them, and the entry names what
# was installed; the tools, the manual pages, the copyright file and the
# changelog go where a system keeps them. The copyright file is machine
# readable (Debian's copyright format 1.0) and gives every file the MIT
# licence, as LICENSE does, and the AppStream metadata says so too.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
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
tools=(bounzer-xm bounzer-xm-play bounzer-sfx)
[ -x "$build/bounzer-relay" ] && tools+=(bounzer-relay)
for tool in "${tools[@]}"; do
  # bounzer-xm finds its player beside itself.
  test -x "$prefix/bin/$tool"
  test -f "$prefix/share/man/man1/$tool.1.gz"
done
copyright="$prefix/share/doc/bounzer/copyright"
test -f "$copyright"
# Debian's own reader of the format (python3-debian), strict: a header
# without the format's name or a paragraph that is neither files nor a
# licence is an error.
/usr/bin/python3 - "$copyright" "$here/../../LICENSE" << 'PY'
import sys
from debian.copyright import Copyright
with open(sys.argv[1]) as f:
    c = Copyright(f, strict=True)
files = list(c.all_files_paragraphs())
licences = {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}
if [(p.files, p.license.synopsis) for p in files] != [(("*",), "MIT")]:
    sys.exit(f"copyright: not every file under MIT: {[(p.files, p.license.synopsis) for p in files]}")
if "The Bounzer developers" not in files[0].copyright:
    sys.exit(f"copyright: held by {files[0].copyright!r}")
# The licence's text is LICENSE's, from its permission on.
words = lambda text: " ".join(text.replace("\n.\n", "\n").split())
licence = open(sys.argv[2]).read()
if "MIT" not in licences or words(licences["MIT"]) != words(licence[licence.index("Permission"):]):
    sys.exit("copyright: the MIT licence's text is not LICENSE's")
PY
metainfo="$prefix/share/metainfo/bounzer.metainfo.xml"
grep -q '<project_license>MIT</project_license>' "$metainfo"
grep -q '<metadata_license>MIT</metadata_license>' "$metainfo"
if command -v appstreamcli > /dev/null; then appstreamcli validate --no-net "$metainfo" > /dev/null; fi
test -f "$prefix/share/doc/bounzer/changelog.gz"
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$desktop"; fi
echo "installed into $prefix"
