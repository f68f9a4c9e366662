#!/usr/bin/env bash
# The engine beside its peer, in one run: builds the optimised programs,
# runs the data-file, context, stream and job benchmarks and the peer's PPD
# benchmark pinned to one core with repeated rounds, times `zema print` of
# the demo page, and prints each measure with its ratio and its goal
# (peer_table.py). Every measure is taken in each of REPETITIONS rounds,
# each ratio's two sides one after the other and each ratio within a round,
# and the table gives the medians over the rounds: a change of the
# machine's speed during the run moves both sides of a ratio, and no one
# measure falls wholly in a slow or a fast spell.
# Usage: bash bench/peer/run_peer.sh [REPETITIONS]
# ZEMA_PEER_CPU picks the core (default 0); ZEMA_PEER_BIN=DIR uses programs
# already built in DIR (skips set-up and build).
set -euo pipefail
cd "$(dirname "$0")/../.."
reps=${1:-5}
cpu=${ZEMA_PEER_CPU:-0}
bin=${ZEMA_PEER_BIN:-}
if [ -z "$bin" ]; then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build build/release -j"$(nproc)" --target bench_datafile_image bench_render_stream \
    bench_render_job bench_peer_ppd zema
  bin=build/release/bin
fi
bin=$(cd "$bin" && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/zema-peer-XXXXXX")
trap 'rm -rf -- "$out"' EXIT
pin=(taskset -c "$cpu")
run() {  # NAME PROGRAM FILTER [REPETITIONS]
  echo "running $2 ($3)" >&2
  "${pin[@]}" "$bin/$2" --benchmark_filter="$3" --benchmark_repetitions="${4:-$reps}" \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$out/$1.json" \
    --benchmark_out_format=json >/dev/null
}
# `zema print` of the demo page prints into a root set up once; the page
# cache is warmed by a first print that is not counted.
root="$out/root"
mkdir -p "$root"
"$bin/zema" --root "$root" setup >/dev/null
python3 bench/peer/time_print.py "$bin/zema" "$root" 1 "$cpu" /dev/null
# Every measure is taken in each round, so that each one samples the
# machine's speed over the whole run rather than over one spell of it; each
# ratio's two sides run next to each other (the loads beside the peer's
# opens, the refresh beside the peer's conflict checks).
for round in $(seq "$reps"); do
  run "image.$round.load" bench_datafile_image '(ColdCompile|BcsFileLoad|ProcessCacheHit|HotContext)/Scaled600K' 3
  run "peer.$round.open" bench_peer_ppd 'PpdOpenMarkDefaults' 3
  run "image.$round.refresh" bench_datafile_image 'AvailabilityRefresh/Scaled600K' 3
  run "peer.$round.conflicts" bench_peer_ppd 'PpdConflicts' 3
  run "stream.$round" bench_render_stream 'IntoFile' 3
  run "job.$round" bench_render_job 'JobOfManyPaths/10000$|JobOfManyPathPages' 3
  echo "timing zema print" >&2
  python3 bench/peer/time_print.py "$bin/zema" "$root" 3 "$cpu" "$out/print.txt"
done
python3 bench/peer/peer_table.py "$out"
