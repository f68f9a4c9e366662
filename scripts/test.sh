#!/usr/bin/env bash
# Sets up, then builds and runs every test twice: under AddressSanitizer +
# UndefinedBehaviorSanitizer (preset asan), and optimised as people run it,
# without sanitizers (preset opt). A fault one build hides the other shows:
# the sanitizers hold freed memory back, so a stale pointer into a freed
# record reads as alive there and only the optimised build crashes on it.
# Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# Tests wait on files and child processes part of the time: two per core
# keep the cores busy.
test_jobs=$((2 * jobs))

cmake --preset asan >/dev/null
cmake --build build/asan -j"$jobs"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir build/asan -j"$test_jobs" --output-on-failure --timeout 300
)
bash scripts/check_exports.sh build/asan/lib

cmake --preset opt >/dev/null
cmake --build build/opt -j"$jobs"
ctest --test-dir build/opt -j"$test_jobs" --output-on-failure --timeout 300
bash scripts/check_exports.sh build/opt/lib

bash scripts/check_layers.sh
