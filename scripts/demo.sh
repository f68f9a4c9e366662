#!/usr/bin/env bash
# Sets up, builds the optimised programs and runs the main job on the built-in
# model in a fresh root folder: a test page printed, then its stream listed.
# The root folder is named once (by setup) and removed at the end, unless
# ZEMA_DEMO_KEEP=1 asks to keep it. ZEMA_DEMO_ROOT=DIR runs in DIR instead
# and leaves it in place. ZEMA_DEMO_BIN=DIR uses the zema program already
# built in DIR and skips the set-up and the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZEMA_DEMO_BIN:-}
if [ -z "$bin" ]; then
  bash scripts/setup.sh
  cmake --preset dev >/dev/null
  cmake --build build/dev -j"$(nproc)"
  bin=build/dev/bin
fi
keep=${ZEMA_DEMO_KEEP:-0}
if [ -n "${ZEMA_DEMO_ROOT:-}" ]; then
  # A folder the user named is theirs: never removed.
  root=$ZEMA_DEMO_ROOT
  keep=1
else
  root=$(mktemp -d "${TMPDIR:-/tmp}/zema-demo-XXXXXX")
fi
if [ "$keep" != 1 ]; then
  trap 'rm -rf -- "$root"' EXIT
fi
bin=$(cd "$bin" && pwd)
"$bin/zema" --root "$root" setup
# Inside the root, the job's file is named without it.
cd "$root"
"$bin/zema" --root "$root" printer list
"$bin/zema" --root "$root" print -o test-page.prn
"$bin/zema" dump test-page.prn
if [ "$keep" = 1 ]; then
  echo "(the root folder is kept)"
else
  echo "(the root folder is removed; ZEMA_DEMO_KEEP=1 keeps it)"
fi
