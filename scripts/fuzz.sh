#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every target for SECONDS
# (default 60) from its seed corpus under fuzz/<area>/corpus/<target>, JOBS
# targets at a time (default: the machine's cores), so the targets take
# about SECONDS after the build when there is a core for each, and
# ceil(TARGETS / JOBS) x SECONDS otherwise. ZEMA_FUZZ_TARGETS="fuzz_a fuzz_b"
# builds and runs only those.
#
# Each target works in build/fuzz/runs/<target>/: its log, the inputs it
# found (new/) and, when it finds a fault, the input that shows it. The
# scratch roots the targets make for the stand-in OS go to a tmp/ folder
# there and are removed afterwards. Exits 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=${2:-$(nproc)}
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
if [ -n "${ZEMA_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$ZEMA_FUZZ_TARGETS"
  cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build build/fuzz -j"$(nproc)"
  targets=()
  for bin in build/fuzz/bin/fuzz_*; do
    [ -x "$bin" ] && targets+=("$(basename "$bin")")
  done
fi

runs=$PWD/build/fuzz/runs
rm -rf "$runs"
mkdir -p "$runs"

run_one() {
  local name=$1 dir=$runs/$1 corpus
  corpus=$(find fuzz -type d -path "*/corpus/$name" | head -1)
  mkdir -p "$dir/new" "$dir/tmp"
  if TMPDIR="$dir/tmp" "build/fuzz/bin/$name" -max_total_time="$secs" -print_final_stats=1 \
      -artifact_prefix="$dir/" "$dir/new" ${corpus:+"$corpus"} >"$dir/log" 2>&1; then
    echo ok >"$dir/status"
  else
    echo failed >"$dir/status"
  fi
  rm -rf "$dir/tmp"
}

start=$SECONDS
echo "== ${#targets[@]} target(s), ${secs}s each, $jobs at a time"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
done
wait

failed=0
for name in "${targets[@]}"; do
  dir=$runs/$name
  status=$(cat "$dir/status" 2>/dev/null || echo failed)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
  printf '%-24s %-7s %10s runs %8s/s\n' "$name" "$status" "${execs:-?}" "${rate:-?}"
  if [ "$status" != ok ]; then
    failed=1
    echo "   see $dir/log"
  fi
done
echo "== $((SECONDS - start))s of fuzzing"
exit $failed
