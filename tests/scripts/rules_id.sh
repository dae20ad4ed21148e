#!/usr/bin/env bash
# The rules' build id digests the rules' files and flags and nothing else: not
# where the sources lie, not their line ends, not the compiler or build type
# (the build folder's id must be the digest of the same inputs). One changed
# byte of a rule, or another flag, gives another id.
#   tests/scripts/rules_id.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
digest="$root/src/game/rules_id_digest.cmake"
{ read -r files; read -r flags; } < "$build/generated/rules_id_inputs.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

id_of() { # ROOT FLAGS
  cmake -DROOT="$1" -DFILES="$files" -DFLAGS="$2" -DOUT="$work/id.cpp" -P "$digest"
  sed -n 's/.*return \(0x[0-9a-f]*\)ull;.*/\1/p' "$work/id.cpp"
}
bad=0
expect() { # WHAT WANT(same|other) ID
  if { [ "$2" = same ] && [ "$3" != "$base" ]; } || { [ "$2" = other ] && [ "$3" = "$base" ]; }; then
    echo "$1: id $3, expected the $2 as $base"
    bad=1
  fi
}

cmake --build "$build" --target "$build/generated/rules_id.cpp" >/dev/null
base=$(sed -n 's/.*return \(0x[0-9a-f]*\)ull;.*/\1/p' "$build/generated/rules_id.cpp")
[ -n "$base" ] || { echo "no id in $build/generated/rules_id.cpp"; exit 1; }
expect "the sources digested again" same "$(id_of "$root" "$flags")"

copy="$work/elsewhere/tree"
IFS='|' read -r -a list <<< "$files"
for f in "${list[@]}"; do
  mkdir -p "$copy/$(dirname "$f")"
  cp "$root/$f" "$copy/$f"
done
expect "a copy at another path" same "$(id_of "$copy" "$flags")"
sed -i 's/$/\r/' "$copy/${list[0]}"
expect "a file with CR LF line ends" same "$(id_of "$copy" "$flags")"
printf ' ' >> "$copy/${list[0]}"
expect "one more byte in ${list[0]}" other "$(id_of "$copy" "$flags")"
expect "other flags" other "$(id_of "$root" "$flags -ffast-math")"
[ "$bad" -eq 0 ] && echo "rules id $base: the same for the same rules, another for other rules"
exit "$bad"
