#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (address and undefined-behaviour
# sanitizers) in build/fuzz and runs each for a bounded time (FUZZ_SECONDS, default 60)
# over its seed corpus in tests/fuzz/corpus/. A crash, a hang or a sanitizer report
# fails the run; the failing input is left in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON -DCORVANE_QT=OFF -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
targets=$(for s in tests/fuzz/*_fuzzer.cpp; do basename "$s" .cpp; done)
# shellcheck disable=SC2086
cmake --build build/fuzz -j "$(nproc)" --target $targets
root=$(pwd)
mkdir -p build/fuzz/artifacts
# The fuzzer runs the engine in a folder of its own, so every path given to it is absolute.
# New inputs go to a scratch copy of the corpus, so the seeds in the repository stay as
# they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/* "$work"/
# The game folders of the runs live in memory when the machine offers it.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/build/fuzz/tests/fuzz/script_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -close_fd_mask=3 -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$root/build/fuzz/artifacts/" \
  -dict="$root/tests/fuzz/script.dict" "$work"

# Every other target NAME_fuzzer.cpp runs the same way over its own seeds in NAME_corpus/.
for source in tests/fuzz/*_fuzzer.cpp; do
  name=$(basename "$source" .cpp)
  corpus=tests/fuzz/${name%_fuzzer}_corpus
  [ "$name" != script_fuzzer ] && [ -d "$corpus" ] || continue
  scratch=$(mktemp -d -p "$work")
  cp "$corpus"/* "$scratch"/
  "$root/build/fuzz/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -close_fd_mask=3 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$root/build/fuzz/artifacts/$name-" "$scratch"
done
