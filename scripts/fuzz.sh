#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60) from its seed corpus under fuzz/<area>/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$(nproc)"
for bin in build/fuzz/bin/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus=$(find fuzz -type d -path "*/corpus/$name" | head -1)
  work=$(mktemp -d)
  echo "== $name for ${secs}s"
  "$bin" -max_total_time="$secs" -print_final_stats=1 "$work" ${corpus:+"$corpus"}
  rm -rf "$work"
done
