#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/*_fuzzer.cpp) with clang 14 and the address
# and undefined-behaviour sanitizers in build/fuzz, and runs each for a bounded time over
# its seed corpus: the script fuzzer over tests/fuzz/corpus/, every other NAME_fuzzer that
# has a tests/fuzz/NAME_corpus/ over that, each for FUZZ_SECONDS (default 60). A crash, a
# hang or a sanitizer report fails the run; the input is left in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON -DCORVANE_QT=OFF -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
targets=()
for source in tests/fuzz/*_fuzzer.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"
mkdir -p build/fuzz/artifacts

# The game folders of the runs live in memory when the machine offers it.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for target in "${targets[@]}"; do
  base=${target%_fuzzer}
  seconds=${FUZZ_SECONDS:-60}
  if [ "$target" = script_fuzzer ]; then
    seeds=tests/fuzz/corpus
    prefix=$root/build/fuzz/artifacts/
  else
    seeds=tests/fuzz/${base}_corpus
    prefix=$root/build/fuzz/artifacts/$target-
    [ -d "$seeds" ] || continue
  fi
  # New inputs go to a scratch copy of the corpus, so the seeds in the repository stay
  # as they are. The fuzzers may change their working folder: every path is absolute.
  work=$(mktemp -d)
  cp -r "$seeds"/. "$work"/
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -close_fd_mask=3
           -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$prefix")
  if [ -f "tests/fuzz/$base.dict" ]; then options+=(-dict="$root/tests/fuzz/$base.dict"); fi
  echo "== $target: ${seconds}s"
  status=0
  "$root/build/fuzz/tests/fuzz/$target" "${options[@]}" "$work" || status=$?
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: $target failed (status $status); the input is in build/fuzz/artifacts/" >&2
    exit "$status"
  fi
done
