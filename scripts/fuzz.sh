#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs each in turn:
# the XM loader, the replay reader, the relay's rooms (bounzer-relay without its sockets), then the netplay
# messages' decoder.
#   scripts/fuzz.sh [SECONDS]   default 60, for each target
# The loader's seeds: the game's module, tests/data/xm and tests/data/bad; the replay reader's
# tests/data/replay. The rooms start from nothing (their input is a script of events, which the fuzzer finds
# quickly); the netplay decoder from tests/data/netplay. Any crash is left in build-fuzz/crashes/ and the
# script fails; turn each into a file under tests/data/bad/ and a line in the loader's refusal table, for a replay a line in the replay tests' table of
# damaged records, for the rooms a case in tests/relay/relay_rooms_test.cpp, or for a netplay message a row
# in tests/netplay/messages_test.cpp's malformed table.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y clang libclang-rt-14-dev >/dev/null ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y clang >/dev/null
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOUNZER_FUZZ=ON \
  -DBOUNZER_TESTS=OFF -DBOUNZER_BENCH=OFF >/dev/null
cmake --build build-fuzz --target bounzer-fuzz-xm bounzer-fuzz-replay bounzer-fuzz-relay \
  bounzer-fuzz-netplay -j2
corpus=build-fuzz/corpus
mkdir -p "$corpus" build-fuzz/crashes
cp -n src/data/module.xm tests/data/xm/*.xm tests/data/bad/* "$corpus"/ 2>/dev/null || true
./build-fuzz/bounzer-fuzz-xm "$corpus" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1
corpus=build-fuzz/corpus-replay
mkdir -p "$corpus"
cp -n tests/data/replay/*.bnzr "$corpus"/ 2>/dev/null || true
./build-fuzz/bounzer-fuzz-replay "$corpus" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix=build-fuzz/crashes/replay- -print_final_stats=1
mkdir -p build-fuzz/corpus-relay
./build-fuzz/bounzer-fuzz-relay build-fuzz/corpus-relay -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1
mkdir -p build-fuzz/corpus-netplay
cp -n tests/data/netplay/*.msg build-fuzz/corpus-netplay/ 2>/dev/null || true
./build-fuzz/bounzer-fuzz-netplay build-fuzz/corpus-netplay -max_total_time="$seconds" -max_len=1021 \
  -rss_limit_mb=2048 -timeout=10 -artifact_prefix=build-fuzz/crashes/netplay- -print_final_stats=1
