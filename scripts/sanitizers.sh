#!/usr/bin/env bash
# The sanitizer tiers, built with clang 14 without the window host or the benchmarks:
# the address and undefined-behaviour sanitizers, leaks checked, over the unit and
# scenario tests (build/asan); ThreadSanitizer over the sound and threading tests
# (build/tsan). A report in any process, a test or an engine it starts, fails the run;
# the reports are left in build/asan/reports and build/tsan/reports.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_QT=OFF -DCORVANE_BENCH=OFF)
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer" TSAN_SYMBOLIZER_PATH="$symbolizer"

# Runs ctest in build/$1 with the selection that follows and fails when a test fails or
# any process wrote a report.
run_tier() {
  local tier=$1 status=0
  shift
  local reports=$root/build/$tier/reports
  rm -rf "$reports" && mkdir -p "$reports"
  ctest --test-dir "build/$tier" -j "$jobs" --output-on-failure "$@" || status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    cat "$reports"/* >&2
    echo "sanitizers.sh: $tier reports are in $reports" >&2
    status=1
  fi
  return "$status"
}

echo "== address and undefined-behaviour sanitizers"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/asan "${options[@]}" -DCORVANE_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:exitcode=66:log_path=$root/build/asan/reports/asan"
export LSAN_OPTIONS="exitcode=66:print_suppressions=0:suppressions=$root/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=66:log_path=$root/build/asan/reports/ubsan"
# Each path once: the full path is held against the decoded steps in the plain build and
# the fuzzers.
asan_status=0
run_tier asan -E '^(full_path|lint)\.' || asan_status=$?
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== thread sanitizer"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/tsan "${options[@]}" -DCORVANE_SANITIZE_THREAD=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target corvane_tests corvane-arc
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp:log_path=$root/build/tsan/reports/tsan"
tsan_status=0
run_tier tsan -R '^(SoundThreads|MixerTest|SoundDecoders|OggPlayerLibrary|SoundCapture|SoundErrors)\.' || tsan_status=$?

[ "$asan_status" -eq 0 ] && [ "$tsan_status" -eq 0 ]
