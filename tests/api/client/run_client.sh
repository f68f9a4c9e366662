#!/usr/bin/env bash
# Runs the plain C client of the PJL-line interface on the built-in printer
# of a fresh machine: `zema setup` makes the machine, the client finds
# libzemaexc.so by name in the build's library folder and the machine
# through ZEMA_ROOT. A sanitizer report fails the run.
#
#   run_client.sh ZEMA CLIENT LIBDIR
set -u
zema=$1
client=$2
libdir=$3
root=$(mktemp -d "${TMPDIR:-/tmp}/zema-client-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT

"$zema" --root "$root" setup >"$root/setup.out" 2>&1 || {
  cat "$root/setup.out"
  exit 1
}
ZEMA_ROOT=$root LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  "$client" "NORVA MODELA ZEMA" >"$root/out" 2>"$root/err"
rc=$?
cat "$root/out" "$root/err"
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$root/err"; then
  echo "FAIL: the client reported a sanitizer finding"
  exit 1
fi
exit $rc
