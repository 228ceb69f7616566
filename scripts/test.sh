#!/usr/bin/env bash
# Builds Corvane and runs every test: the fuzzers for a bounded time, then the unit,
# scenario and window tests (under Xvfb), then the sanitizer tiers.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
ctest --test-dir build/release --output-on-failure -j "$jobs"
scripts/sanitizers.sh
