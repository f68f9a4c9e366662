#!/usr/bin/env bash
# A program takes the all-capabilities record, edits a chapter list and
# sets a locked print through zemaexc's status interface on the
# built-in printer of a fresh machine with its hard disk, and `zema print`
# then prints with the settings it wrote: the job header carries the
# locked print, the user id and the password the job-control service kept,
# and the chapters.
# A sanitizer report fails the run.
#
#   run_job_client.sh ZEMA CLIENT LIBDIR
set -u
# The maker's stand-in libraries log their calls for the checks below.
export ZEMA_STANDIN_LOG=1
zema=$1
client=$2
libdir=$3
root=$(mktemp -d "${TMPDIR:-/tmp}/zema-job-client-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
printer="NORVA MODELA ZEMA"
fail=0
step() {
  "$zema" --root "$root" "$@" >"$root/out" 2>"$root/err" || {
    echo "FAIL: zema $*"
    cat "$root/out" "$root/err"
    exit 1
  }
}
step setup
step device set "model=$printer" trays=3,5 paper=23,58 options=1,3 version=V1
step device query
# The job-control service keeps what it is handed for the print to pull.
system32=$root/drives/c/WINDOWS/system32
cp "$libdir/libnorvajc.so" "$system32/libnorvajc.so"
echo "keep = 1" >"$system32/libnorvajc.so.script"
# The interface of API version 16 on this printer.
drvdir=$(find "$root" -type d -ipath '*/spool/drivers/w32x86/3' | head -n 1)
printf '[ZEMAAPI]\r\nZEMAAPIVer=16\r\n' >"$drvdir/zemaprinter.ini"

# The service is found in the system folder, where the print finds it.
ZEMA_ROOT=$root ZEMA_LIB_PATH=$system32 LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  "$client" "$printer" "$root/job.dm" alice 1234567 >"$root/client.out" 2>"$root/client.err"
rc=$?
cat "$root/client.out" "$root/client.err"
[ "$rc" = 0 ] || fail=1
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$root/client.err"; then
  echo "FAIL: the client reported a sanitizer finding"
  fail=1
fi
grep -q 'SetValue kind=3 format=1 size=18 value="1234567" result=0' "$system32/libnorvajc.so.log" ||
  { echo "FAIL: the service did not get the job password"; fail=1; }

step print --devmode "$root/job.dm" -o "$root/job.prn"
step dump "$root/job.prn"
for want in '@PJL SET JOBTYPE=LOCKED' '@PJL SET USERID="alice"' '@PJL SET JOBPASSWORD="1234567"' \
  '@PJL SET CHAPTER=ON' '@PJL SET CHAPTERPAGENUMBER1 = 3' '@PJL SET CHAPTERPAGENUMBER2 = 7'; do
  grep -qF "$want" "$root/out" || { echo "FAIL: the job header lacks $want"; fail=1; }
done
[ "$fail" = 0 ] || { grep '@PJL' "$root/out"; exit 1; }
echo "the print carries the locked print and the chapters"
