#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer, listing each
# offending include. A folder of src/ may include headers of its own layer
# and of the layers below it; the rank of each folder is below, lowest first.
# Folders of one rank are one layer. The three libraries sit side by side at
# the top: each may include the engine, never another library's headers
# (ui and pages are one library).
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=(
  [platform]=0 [win]=0 [plat]=0
  [settings]=1 [connect]=1
  [datafile]=2
  [rules]=3
  [storage]=4
  [devmode]=5
  [modules]=6
  [render]=7 [ui]=7 [pages]=7 [api]=7 [variants]=7
)
# Libraries of the top rank: what each may include beside the engine.
declare -A library=([render]=render [ui]=ui [pages]=ui [api]=api)

status=0
while IFS= read -r file; do
  rel=${file#src/}
  from=${rel%%/*}
  [[ -n ${rank[$from]+x} ]] || { echo "$file: folder '$from' has no layer in $0"; status=1; continue; }
  while IFS=: read -r line inc; do
    to=${inc%%/*}
    [[ $inc == */* ]] || continue
    [[ -n ${rank[$to]+x} ]] || continue
    bad=
    if (( rank[$to] > rank[$from] )); then
      bad=1
    elif [[ -n ${library[$from]+x} && -n ${library[$to]+x} && ${library[$from]} != "${library[$to]}" ]]; then
      bad=1
    fi
    if [[ -n $bad ]]; then
      echo "$file:$line: includes \"$inc\" ($to is above $from)"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" \
             | sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1:\2/')
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if (( status == 0 )); then echo "layers: every include goes down"; fi
exit $status
