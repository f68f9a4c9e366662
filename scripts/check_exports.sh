#!/usr/bin/env bash
# Checks that each deliverable exports exactly the names of its version script.
set -euo pipefail
cd "$(dirname "$0")/.."
libdir=${1:-build/asan/lib}
status=0
for lib in zemaui zemagr zemaexc; do
  want=$(grep -oE '^\s+[A-Za-z_][A-Za-z0-9_]*;' exports/$lib.map | tr -d ' ;\t' | sort)
  have=$(nm -D --defined-only "$libdir/lib$lib.so" | awk '$2 ~ /^[TWDBVR]$/ {print $3}' | sed 's/@.*//' | sort -u)
  if [ "$want" != "$have" ]; then
    echo "lib$lib.so exports differ from exports/$lib.map:"
    diff <(echo "$want") <(echo "$have") || true
    status=1
  fi
done
[ $status -eq 0 ] && echo "exports: 3 passed, 0 failed"
exit $status
