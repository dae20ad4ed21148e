#!/usr/bin/env bash
# Every program answers --version with its name and the project's version, on
# one line, with status 0.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt"; exit 1; }
for program in bounzer bounzer-capture bounzer-xm bounzer-xm-play bounzer-sfx; do
  said=$("$build/$program" --version) || { echo "$program --version: status $?"; exit 1; }
  [ "$said" = "$program $version" ] || { echo "$program --version said \"$said\", not \"$program $version\""; exit 1; }
done
echo "every program says version $version"
