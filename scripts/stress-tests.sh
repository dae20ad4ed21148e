#!/usr/bin/env bash
# Runs the script tests (the whole programs on a virtual display) again and
# again while busy processes keep every core loaded, and says how often each
# passed: a test that waits for a fixed time instead of a state it can see
# fails here first.
#   scripts/stress-tests.sh [ROUNDS] [CTEST ARGS...]   ROUNDS defaults to 10
# The build in build/ is used as it is (./test.sh makes it). Busy processes:
# one per core plus one, started here and stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
shift || true
work=$(mktemp -d)
busy=()
stop() {
  for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT
for _ in $(seq $(($(nproc) + 1))); do
  (while :; do :; done) &
  busy+=($!)
done

for round in $(seq "$rounds"); do
  ./scripts/with-display.sh ctest --test-dir build -L script -LE valgrind --output-on-failure "$@" \
    > "$work/round$round.txt" 2>&1 || true
  grep -Eo 'Test +#[0-9]+: [A-Za-z0-9_]+ [.]+ *[*A-Za-z ]+' "$work/round$round.txt" |
    awk '{ name = $3; ok = ($0 ~ /Passed/) ? 1 : 0; print name, ok }' >> "$work/results.txt"
  failed=$(grep -c ' 0$' "$work/results.txt" || true)
  echo "round $round of $rounds: $(grep -Eo '[0-9]+% tests passed.*' "$work/round$round.txt" || echo 'no summary'); failures so far $failed"
  if grep -q 'Failed\|Timeout\|Not Run' "$work/round$round.txt"; then
    mkdir -p build/stress
    cp "$work/round$round.txt" "build/stress/round$round.txt"
  fi
done

echo "passes per test over $rounds rounds:"
awk '{ runs[$1]++; passes[$1] += $2 } END { for (t in runs) printf "  %-32s %d/%d\n", t, passes[t], runs[t] }' \
  "$work/results.txt" | sort
awk '$2 == 0 { failed = 1 } END { exit failed }' "$work/results.txt"
