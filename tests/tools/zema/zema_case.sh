#!/usr/bin/env bash
# One end-to-end case of the zema program: runs its commands in a fresh root
# folder and checks each exit code, the key lines of the output, and that no
# sanitizer reported anything (a leak or an error fails the case even where
# the expected exit code is non-zero).
#
#   zema_case.sh ZEMA FIXTURES CASE [ARG]
#
# ZEMA is the program, FIXTURES the folder of page scripts; CASE names an
# entry of the table below, ARG is its page script where it takes one.
set -u
zema=$1
fixtures=$2
name=$3
arg=${4:-}

root=$(mktemp -d "${TMPDIR:-/tmp}/zema-cli-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
out=$root/out
err=$root/err
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# run RC ARGS...: zema ARGS must exit with RC and leave no sanitizer report.
run() {
  local want=$1
  shift
  "$zema" "$@" >"$out" 2>"$err"
  local rc=$?
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$err"; then
    fail "zema $* reported a sanitizer finding"
    cat "$err"
  fi
  if [ "$rc" -ne "$want" ]; then
    fail "zema $* exited with $rc, expected $want"
    cat "$out" "$err"
  fi
}

# has FILE TEXT: the file holds the line fragment TEXT.
has() {
  grep -qF -- "$2" "$1" || {
    fail "$(basename "$1") lacks: $2"
    cat "$1"
  }
}

# A printed stream that the dump reads whole: the page count, the job
# header's paper line and no problem.
dump_clean() {
  local stream=$1 pages=$2
  run 0 dump "$stream"
  has "$out" "@PJL SET PAPER=A4"
  has "$out" "$pages page display list(s), 0 problem(s)"
}

z=(--root "$root")
printer="NORVA MODELA ZEMA"
case $name in
  setup)
    run 0 "${z[@]}" setup
    has "$out" "root: $root"
    has "$out" "printer: $printer"
    ;;
  printer_list)
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer list
    has "$out" "$printer"$'\t'"$printer"
    ;;
  printer_add)
    # A second printer of the built-in driver: shown, and printed on.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add Second
    has "$out" "added: Second"
    run 0 "${z[@]}" printer show Second
    has "$out" "Driver:          $printer"
    run 0 "${z[@]}" print --printer Second -o "$root/page.prn"
    dump_clean "$root/page.prn" 1
    ;;
  per_user_root)
    # Without --root the machine lives under $HOME and is set up on first use.
    HOME=$root run 0 printer list
    has "$out" "$printer"
    [ -d "$root/.zema/root" ] || fail "no machine under \$HOME/.zema/root"
    ;;
  print_test_page)
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" print -o "$root/page.prn"
    has "$out" "printed 1 page(s)"
    dump_clean "$root/page.prn" 1
    has "$out" '@PJL SET JOBNAME = "Test page"'
    ;;
  print_without_setup)
    # The built-in printer is set up on first use.
    run 0 "${z[@]}" print -o "$root/page.prn"
    dump_clean "$root/page.prn" 1
    ;;
  print_script)
    pages=$(grep -cE '^[[:space:]]*page[[:space:]]*$' "$fixtures/$arg")
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" print -o "$root/job.prn" "$fixtures/$arg"
    has "$out" "printed $pages page(s)"
    dump_clean "$root/job.prn" "$pages"
    ;;
  dump_missing_file)
    run 2 dump "$root/missing.prn"
    has "$err" "zema dump: cannot open $root/missing.prn"
    ;;
  dump_truncated_stream)
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" print -o "$root/page.prn"
    head -c 1000 "$root/page.prn" >"$root/cut.prn"
    run 1 dump "$root/cut.prn"
    has "$out" "runs past the end of the stream"
    has "$out" "1 problem(s)"
    ;;
  print_short_devmode)
    run 0 "${z[@]}" setup
    head -c 40 /dev/zero >"$root/short.dm"
    run 1 "${z[@]}" print --devmode "$root/short.dm" -o "$root/page.prn"
    has "$err" "short.dm is shorter than the devmode sizes it gives"
    # Long enough, but its dmSize of 0 ends before the size fields.
    head -c 300 /dev/zero >"$root/zero.dm"
    run 1 "${z[@]}" print --devmode "$root/zero.dm" -o "$root/page.prn"
    has "$err" "zero.dm is no devmode"
    [ ! -e "$root/page.prn" ] || fail "a refused devmode left a stream"
    ;;
  unknown_printer)
    run 0 "${z[@]}" setup
    run 1 "${z[@]}" print --printer Nobody -o "$root/page.prn"
    has "$err" 'zema print: printer "Nobody": no such printer'
    run 1 "${z[@]}" printer show Nobody
    has "$err" 'zema: no printer "Nobody"'
    ;;
  unknown_subcommand)
    run 2 "${z[@]}" frobnicate
    has "$err" "usage: zema [--root DIR] COMMAND"
    run 2 "${z[@]}" printer frobnicate
    has "$err" "usage: zema [--root DIR] COMMAND"
    run 2 "${z[@]}" print --frobnicate
    has "$err" "usage: zema print"
    ;;
  bad_page_script)
    printf 'page\n  pen color=red\nendpage\n' >"$root/bad.txt"
    run 1 "${z[@]}" print -o "$root/page.prn" "$root/bad.txt"
    has "$err" "line 2:"
    run 1 "${z[@]}" print -o "$root/page.prn" "$root/missing.txt"
    has "$err" "cannot read $root/missing.txt"
    ;;
  *)
    echo "unknown case $name"
    exit 2
    ;;
esac
exit $failed
