#!/usr/bin/env bash
# Every program that `cmake --install` puts in place, and the build's own
# tools that stay in the build, answers --help with its usage on standard
# output, and (all but bounzer-steps, which the browser builds too, and
# bounzer-compose, which writes the music) --version with its name and the
# project's version on one line; each with status 0 and nothing on standard
# error.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/scratch.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }  # to stderr: it may fail inside $(...)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
for program in bounzer bounzer-xm bounzer-xm-play bounzer-sfx; do
  [ -x "$work/prefix/bin/$program" ] || fail "$program is not installed"
done

# answers PROGRAM OPTION: what PROGRAM OPTION printed, failing unless it ended
# with status 0 and wrote nothing to standard error.
answers() {
  local status=0
  "$1" "$2" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$(basename "$1") $2: status $status: $(head -c 300 "$work/err")"
  [ -s "$work/err" ] && fail "$(basename "$1") $2 wrote to standard error: $(head -c 300 "$work/err")"
  cat "$work/out"
}

for program in "$work"/prefix/bin/* "$build/bounzer-capture" "$build/bounzer-steps" "$build/bounzer-compose"; do
  name=$(basename "$program")
  # bounzer-xm-play is what bounzer-xm play runs, and speaks as it.
  [ "$name" = bounzer-xm-play ] && named="bounzer-xm play" || named=$name
  help=$(answers "$program" --help)
  [[ "$(head -n 1 <<< "$help")" == "usage: $named "* ]] || fail "$name --help said no usage: ${help:0:200}"
  case $name in bounzer-steps | bounzer-compose) echo "$name: usage"; continue ;; esac
  said=$(answers "$program" --version)
  [[ "$said" == "$name $version" || "$said" == "$name $version ("*")" ]] ||
    fail "$name --version said \"$said\", not \"$name $version\""
  echo "$name: usage, version $version"
done
