#!/usr/bin/env bash
# The engine beside its peer, in one run: builds the optimised programs,
# runs the data-file, context, stream and job benchmarks and the peer's PPD
# benchmark pinned to one core with repeated rounds, times `zema print` of
# the demo page, and prints each measure with its ratio and its goal
# (peer_table.py). The data-file benchmarks and the peer's run in
# alternating rounds, each ratio's two sides one after the other, and each
# ratio is taken within a round, so that a change of the machine's speed
# during the run moves both sides of it.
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
# Each ratio's two sides run next to each other: the loads beside the
# peer's opens, then the refresh beside the peer's conflict checks.
for round in $(seq "$reps"); do
  run "image.$round.load" bench_datafile_image '(ColdCompile|BcsFileLoad|ProcessCacheHit|HotContext)/Scaled600K' 3
  run "peer.$round.open" bench_peer_ppd 'PpdOpenMarkDefaults' 3
  run "image.$round.refresh" bench_datafile_image 'AvailabilityRefresh/Scaled600K' 3
  run "peer.$round.conflicts" bench_peer_ppd 'PpdConflicts' 3
done
run stream bench_render_stream 'IntoFile'
run job bench_render_job 'JobOfManyPaths/10000$|JobOfManyPathPages'
# `zema print` of the demo page: CPU time of the whole process, in a root
# set up once.
root="$out/root"
mkdir -p "$root"
"$bin/zema" --root "$root" setup >/dev/null
python3 - "$bin/zema" "$root" "$reps" "$cpu" >"$out/print.json" <<'PY'
import json, os, statistics, subprocess, sys, time
zema, root, reps, cpu = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
cmd = [zema, "--root", root, "print", "-o", root + "/page.prn"]
# This script pins itself to the core and zema inherits it, so the CPU time
# measured is zema's alone (a pinning program run in front of zema would
# add its own start-up to every measure).
os.sched_setaffinity(0, {cpu})
subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)  # warm the page cache
cpu_ms, wall = [], []
for _ in range(max(reps, 5) * 2):
    t = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall.append((time.perf_counter() - t) * 1000)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit(f"zema print failed with {child.returncode}")
    # CPU time of the whole process, user and system: the disk's own
    # speed (the output is synced before it replaces the old file) and
    # other processes on the machine stay out of the measure.
    cpu_ms.append((usage.ru_utime + usage.ru_stime) * 1000)
print(json.dumps({"print_ms": statistics.median(cpu_ms), "print_wall_ms": statistics.median(wall)}))
PY
python3 bench/peer/peer_table.py "$out"
