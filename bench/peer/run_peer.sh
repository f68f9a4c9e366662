#!/usr/bin/env bash
# The engine beside its peer, in one run, measured as a user meets it:
# builds the optimised programs and, pinned to one core, takes in each of
# REPETITIONS rounds
# - the first calls of a fresh process: a child per call for the engine
#   (compile of the scaled data file, BcsFile read, zemaexc's
#   Enable+Init+Disable and all-capabilities record through the real
#   libzemaexc.so, loaded before the clock as a program loads it, and
#   Enable+Init+Disable with the engine linked into the benchmark program,
#   shown only) and for the peer (first open of each printer description),
#   each in a state set up before by another process; their CPU time and
#   the growth of their peak memory (support/first_call.h);
# - the data-file, context, stream, job and zemaexc benchmarks, repeated in
#   one process, the caches inside their window and after it (zemaexc's
#   through libzemaexc.so);
# - the commands people run as whole processes (CPU time): `zema setup`
#   into a new machine, the first `zema print` after it and later ones,
#   `zema sheet` with and without --png, beside `zema --help` and
#   /bin/true as limits;
# and prints each measure with its peer's or limit's figure of the same
# round, the ratio and its goal (peer_table.py). Each ratio's two sides run
# one after the other within a round and the table gives the medians over
# the rounds: a change of the machine's speed during the run moves both
# sides of a ratio, and no one measure falls wholly in a slow or a fast
# spell.
# Usage: bash bench/peer/run_peer.sh [REPETITIONS]
# ZEMA_PEER_CPU picks the core (default 0); ZEMA_PEER_BIN=DIR uses programs
# already built in DIR (skips set-up and build; libzemaexc.so is loaded from
# DIR/../lib, or from ZEMA_LIB_PATH when set).
set -euo pipefail
cd "$(dirname "$0")/../.."
reps=${1:-5}
cpu=${ZEMA_PEER_CPU:-0}
bin=${ZEMA_PEER_BIN:-}
if [ -z "$bin" ]; then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build build/release -j"$(nproc)" --target bench_datafile_image bench_render_stream \
    bench_render_job bench_peer_ppd bench_api bench_api_library zemaexc zema compstui zema_default_lists
  bin=build/release/bin
fi
bin=$(cd "$bin" && pwd)
# zema setup installs the shipped presets and quality sets with the driver
# and applies the default list to the new printer, as a user's setup does:
# a build without them would time a lighter setup.
if [ ! -f "$bin/../lib/zemadefaults/ZEMAUS.zsb" ]; then
  echo "run_peer: $bin/../lib/zemadefaults holds no shipped lists (build the zema_default_lists target)" >&2
  exit 1
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/zema-peer-XXXXXX")
trap 'rm -rf -- "$out"' EXIT
pin=(taskset -c "$cpu")
run() {  # NAME PROGRAM FILTER [REPETITIONS]
  echo "running $2 ($3)" >&2
  "${pin[@]}" "$bin/$2" --benchmark_filter="$3" --benchmark_repetitions="${4:-$reps}" \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$out/$1.json" \
    --benchmark_out_format=json >/dev/null
}
timed() {  # LABEL COUNT COMMAND... : whole processes, into commands.N.txt
  local label=$1 count=$2
  shift 2
  python3 bench/peer/time_command.py "$cpu" "$out/commands.$round.txt" "$label" "$count" -- "$@"
}
first() {  # PROGRAM ARGUMENT: one first call in a fresh child, into first.N.txt
  "${pin[@]}" "$@" >>"$out/first.$round.txt"
}
# The states the fresh children start in, set up once: the peer's printer
# descriptions in a folder, the engine's printers (data files and BcsFiles
# written) and zemaexc's printer with its stored settings.
mkdir -p "$out/ppds" "$out/image" "$out/api"
ppds=$("$bin/bench_peer_ppd" --fetch="$out/ppds")
export ZEMA_PEER_PPDS=$ppds
ZEMA_BENCH_ROOT="$out/image" "$bin/bench_datafile_image" --first=prepare
ZEMA_BENCH_ROOT="$out/api" "$bin/bench_api" --first=prepare
# The programs' pages are in memory before the first round: a first call
# is timed as a program the machine has run before meets it.
round=0
first env ZEMA_BENCH_ROOT="$out/image" "$bin/bench_datafile_image" --first=compile
timed - 1 "$bin/zema" --help
for round in $(seq "$reps"); do
  echo "round $round: first calls" >&2
  for i in 1 2 3; do
    first env ZEMA_BENCH_ROOT="$out/image" "$bin/bench_datafile_image" --first=compile
    IFS=: read -ra files <<<"$ppds"
    for f in "${files[@]}"; do first "$bin/bench_peer_ppd" --first="$f"; done
    first env ZEMA_BENCH_ROOT="$out/image" "$bin/bench_datafile_image" --first=bcs
    first env ZEMA_BENCH_ROOT="$out/api" "$bin/bench_api_library" --first=enable
    first env ZEMA_BENCH_ROOT="$out/api" "$bin/bench_api_library" --first=allcaps
    first env ZEMA_BENCH_ROOT="$out/api" "$bin/bench_api" --first=enable
  done
  run "image.$round.load" bench_datafile_image \
    '(ColdCompile|ColdCompileAndWrite|BcsFileLoad|ProcessCacheHit|ProcessCacheHitAfterWindow|HotContext|HotContextAfterWindow)/Scaled600K' 3
  run "peer.$round.open" bench_peer_ppd 'PpdOpenMarkDefaults' 3
  run "image.$round.refresh" bench_datafile_image 'AvailabilityRefresh/Scaled600K' 3
  run "peer.$round.conflicts" bench_peer_ppd 'PpdConflicts' 3
  run "stream.$round" bench_render_stream 'IntoFile' 3
  run "job.$round" bench_render_job 'JobOfManyPaths/10000$|JobOfManyPathPages' 3
  run "api.$round" bench_api_library 'EnableInitDisable|CollectAllCaps' 3
  echo "round $round: commands" >&2
  # A new machine each round: `zema setup` into it, the first print after
  # it, later prints, and the sheets, each beside `zema --help`.
  root="$out/root.$round"
  mkdir -p "$root"
  timed help 1 "$bin/zema" --help
  timed true 1 /bin/true
  timed setup 1 "$bin/zema" --root "$root" setup
  timed help 1 "$bin/zema" --help
  timed print_first 1 "$bin/zema" --root "$root" print -o "$root/page.prn"
  timed help 1 "$bin/zema" --help
  timed print 3 "$bin/zema" --root "$root" print -o "$root/page.prn"
  timed help 1 "$bin/zema" --help
  timed sheet 3 "$bin/zema" --root "$root" sheet --set 1002:2017=8 --ok
  timed help 1 "$bin/zema" --help
  timed sheet_png 3 "$bin/zema" --root "$root" sheet --set 1002:2017=8 --ok --png "$root/png"
  timed help 1 "$bin/zema" --help
  timed true 1 /bin/true
  rm -rf -- "$root"
done
python3 bench/peer/peer_table.py "$out"
