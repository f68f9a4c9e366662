#!/usr/bin/env bash
# Sets up, builds the optimised programs and runs the main job on the built-in
# model in a fresh root folder: a test page printed, then its stream listed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build build/dev -j"$(nproc)"
root=${ZEMA_DEMO_ROOT:-$(mktemp -d /tmp/zema-demo-XXXXXX)}
echo "root: $root"
build/dev/bin/zema --root "$root" setup
build/dev/bin/zema --root "$root" printer list
build/dev/bin/zema --root "$root" print -o "$root/test-page.prn"
build/dev/bin/zema dump "$root/test-page.prn"
