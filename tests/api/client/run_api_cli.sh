#!/usr/bin/env bash
# `zema api` on the built-in printer of a fresh machine: the calls run in
# order on one handle and print stable lines; bad words are usage errors.
#
#   run_api_cli.sh ZEMA LIBDIR
set -u
zema=$1
libdir=$2
root=$(mktemp -d "${TMPDIR:-/tmp}/zema-api-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
fail=0

"$zema" --root "$root" setup >"$root/setup.out" 2>&1 || { cat "$root/setup.out"; exit 1; }

# The machine's INI has no API section: the highest version is 3, the
# bitmap 32 bytes with the ids of version 3.
"$zema" --root "$root" api --version 16 apiver caps0 caps 58 devmode 4 devmode 0 lasterr qsave qrestore \
  >"$root/out" 2>"$root/err"
rc=$?
cat >"$root/want" <<'WANT'
init 16 rc=1
apiver=3
caps0 rc=32
  status ids: 1-35
caps 58 rc=0 err=-1
devmode 4 rc=1236 err=-1
devmode 0 rc=-1 err=-1
lasterr=-1
qsave rc=1
qrestore rc=1
WANT
# Only the lines that name no field of the devmode are compared whole.
grep -v '^  [a-z]*=' "$root/out" | grep -v '^  device=\|^  orientation=' >"$root/got"
if ! diff -u "$root/want" "$root/got"; then fail=1; fi
grep -q '^  device=".*" version=0x0401 driver=0x0400 size=220 extra=1016 ' "$root/out" || { echo "no devmode fields"; fail=1; }
[ "$rc" = 1 ] || { echo "a failed call must make the exit status 1 (got $rc)"; fail=1; }
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$root/err"; then cat "$root/err"; fail=1; fi

# The API version is read from the INI of the printer's driver folder, and
# from nowhere else: the same key in the machine's data folder is not read.
drvdir=$(find "$root" -type d -ipath '*/spool/drivers/w32x86/3' | head -n 1)
[ -n "$drvdir" ] || { echo "no driver folder under the root"; exit 1; }
machine_ini=$(find "$root" -ipath '*/_zema/zemaprinter.ini' | head -n 1)
if [ -n "$machine_ini" ]; then
  printf '[ZEMAAPI]\r\nZEMAAPIVer=16\r\n' >>"$machine_ini"
  "$zema" --root "$root" api apiver >"$root/out3" 2>&1
  grep -qx 'apiver=3' "$root/out3" || { echo "the machine folder's INI was read"; cat "$root/out3"; fail=1; }
fi
printf '[ZEMAAPI]\r\nZEMAAPIVer=12\r\n' >"$drvdir/zemaprinter.ini"
"$zema" --root "$root" api apiver >"$root/out3" 2>&1
grep -qx 'apiver=12' "$root/out3" || { echo "the driver folder's INI was not read"; cat "$root/out3"; fail=1; }
rm -f "$drvdir/zemaprinter.ini"

# Every call answers: exit 0.
"$zema" --root "$root" api devmode 1 caps0 >"$root/out2" 2>&1 || { cat "$root/out2"; echo "exit status not 0"; fail=1; }
# The defaults zemaexc builds carry the common block's header without its
# marker: an empty tag and version 0.
grep -qx '  block="" version=0' "$root/out2" || { echo "the defaults carry a common block marker"; grep '^  block=' "$root/out2"; fail=1; }

# Status writes and reads: a write names the ids its bitmap holds, a read
# shows the record's fields, a refused write exits 1; `status` reads every
# supported id; `caps` lists an id's values.
"$zema" --root "$root" api set 15 4=1,28=1 get 15 set 3 4=2 get 15 set 15 4=1,28=1 caps 2 \
  >"$root/out3" 2>"$root/err3"
rc=$?
cat >"$root/want3" <<'WANT'
set StsDuplex rc=0 err=-1
  changed: (none)
get StsDuplex rc=32 err=-1
  version=1 4=1 8=0 12=0 16=0 20=0 24=0 28=1
set StsMediaType rc=0 err=-1
  changed: (none)
get StsDuplex rc=32 err=-1
  version=1 4=1 8=0 12=0 16=0 20=0 24=0 28=0
set StsDuplex rc=-1 err=-1
  changed: (none)
caps 2 rc=3 err=-1
  what: input trays
WANT
grep -v '^  value ' "$root/out3" >"$root/got3"
if ! diff -u "$root/want3" "$root/got3"; then fail=1; fi
[ "$(grep -c '^  value ' "$root/out3")" = 3 ] || { echo "caps 2 lists no trays"; cat "$root/out3"; fail=1; }
[ "$rc" = 1 ] || { echo "a refused write must make the exit status 1 (got $rc)"; fail=1; }
"$zema" --root "$root" api status >"$root/out4" 2>&1
[ "$(grep -c '^get Sts' "$root/out4")" = 35 ] || { echo "status reads every id of version 3"; cat "$root/out4"; fail=1; }
grep -q '^get StsOrientation rc=32 ' "$root/out4" || { echo "no orientation"; fail=1; }

# A read that names no struct version reads the newest one the API version
# allows: at version 3 the paper sizes' version 1 (the document paper's
# version 2 needs API version 12, the output paper's 2 version 10), at
# version 10 the output paper's version 2; a version named is asked as
# named, and refused when the API version does not allow it.
"$zema" --root "$root" api get 7 get 8 get 7 2 >"$root/outv" 2>&1
printf '[ZEMAAPI]\r\nZEMAAPIVer=10\r\n' >"$drvdir/zemaprinter.ini"
"$zema" --root "$root" api --version 10 get 7 get 8 get 8 1 >>"$root/outv" 2>&1
rm -f "$drvdir/zemaprinter.ini"
cat >"$root/wantv" <<'WANT'
get StsPaperSize rc=32 version=1
get StsOutPaperSize rc=32 version=1
get StsPaperSize rc=-1
init 10 rc=1
get StsPaperSize rc=32 version=1
get StsOutPaperSize rc=32 version=2
get StsOutPaperSize rc=32 version=1
WANT
# One line per read: its answer and the version its record carries.
awk '/^  version=/ { printf " %s", $1; next }
  { if (NR > 1) print ""; sub(/ err=-?[0-9]+$/, ""); printf "%s", $0 }
  END { print "" }' "$root/outv" >"$root/gotv"
if ! diff -u "$root/wantv" "$root/gotv"; then fail=1; fi

# At the newest API version: every status id is read; a write whose rules
# change the id's own value names it in the bitmap (a booklet bound on the
# right becomes one bound on the left on A5); capabilities say whether a function is available and give
# ranges with their raw 16 bits.
printf '[ZEMAAPI]\r\nZEMAAPIVer=16\r\n' >"$drvdir/zemaprinter.ini"
"$zema" --root "$root" api --version 16 status >"$root/out5" 2>&1
[ "$(grep -c '^get Sts' "$root/out5")" = 89 ] || { echo "status reads every id of version 16"; cat "$root/out5"; fail=1; }
"$zema" --root "$root" api --version 16 set 7 4=11 set 15 4=19,28=1 caps 84 caps 87 caps 259 \
  >"$root/out6" 2>"$root/err6"
cat >"$root/want6" <<'WANT'
init 16 rc=1
set StsPaperSize rc=0 err=0
  changed: (none)
set StsDuplex rc=0 err=0
  changed: StsDuplex
caps 84 rc=1 err=0
  what: copy protection
  available: yes (offered now)
caps 87 rc=0 err=0
  what: preview print
  available: no (offered now)
caps 259 rc=65436 err=0
  what: brightness minimum
  range 65436 (raw 16 bits: -100)
WANT
if ! diff -u "$root/want6" "$root/out6"; then fail=1; fi
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$root/err6"; then cat "$root/err6"; fail=1; fi
rm -f "$drvdir/zemaprinter.ini"

# Usage errors: exit 2 with the problem named.
for words in "" "frobnicate" "caps" "caps x" "devmode -1" "--version" "--version abc apiver" "--frob apiver" \
  "get" "get x" "set 15" "set 15 nofields"; do
  # shellcheck disable=SC2086
  "$zema" --root "$root" api $words >/dev/null 2>"$root/uerr"
  st=$?
  [ "$st" = 2 ] || { echo "api $words: exit $st, want 2"; fail=1; }
  grep -q "zema: api: " "$root/uerr" || { echo "api $words: no problem named"; cat "$root/uerr"; fail=1; }
done
exit $fail
