#!/usr/bin/env bash
# Installs what is missing, builds everything (Release) into build/ and runs
# every test. Tests that open windows run on a virtual display.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
./scripts/with-display.sh ctest --test-dir build --output-on-failure "$@"
