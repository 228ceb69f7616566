#!/usr/bin/env bash
# Builds a Release Corvane, which assembles the bundled demo game in the build folder, and
# plays it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target corvane
exec build/release/corvane build/release/games/demo
