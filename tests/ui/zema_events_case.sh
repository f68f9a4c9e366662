#!/usr/bin/env bash
# End-to-end cases of the print system's events through libzemaui: zema
# loads the printer's interface library by its Windows name and sends the
# spooler's printer events (setup, printer add, connect, delete) and GDI's
# document events around a job (print). Each case runs in a fresh root;
# under the sanitizers a leak or an error report fails the case.
#
#   zema_events_case.sh ZEMA CASE
set -u
zema=$1
name=$2

root=$(mktemp -d "${TMPDIR:-/tmp}/zema-events-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
out=$root/out
err=$root/err
failed=0
drivers=$root/drives/c/WINDOWS/system32/spool/drivers/w32x86/3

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

has() {
  grep -qF -- "$2" "$1" || {
    fail "$(basename "$1") lacks: $2"
    cat "$1"
  }
}

lacks() {
  ! grep -qF -- "$2" "$1" || {
    fail "$(basename "$1") holds: $2"
    cat "$1"
  }
}

z=(--root "$root")
printer="NORVA MODELA ZEMA"
case $name in
  setup)
    # The initialise event of the interface library sets the printer up:
    # its help-file, driver-name and font-table printer data come from it.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer show "$printer"
    has "$out" '"libzemaui.hlp"'
    has "$out" "DriverName"
    has "$out" "DefFontTableNum"
    # The printer's default devmode is the one DrvConvertDevMode gave, but
    # for the display unit and country (bytes 580 and 581) that the
    # installation takes from the user's region (inches and 1 here): once
    # the model's default list file is applied the printer counts as
    # batch-installed, and the driver's defaults of such a printer are the
    # model's own (millimetres, 0).
    has "$out" "Device mode:     220 + 1016 bytes"
    cp "$out" "$root/first"
    devmode=$(grep -rl "PrinterName=$printer" "$root/spooler/printers")
    devmode=$(dirname "$devmode")/devmode.bin
    run 0 "${z[@]}" devmode --convert -o "$root/driver.dm"
    [ "$(od -A n -t u1 -j 580 -N 2 "$devmode" | tr -s ' ')" = " 1 1" ] || fail "the printer's region is not in its devmode"
    [ "$(od -A n -t u1 -j 580 -N 2 "$root/driver.dm" | tr -s ' ')" = " 0 0" ] || fail "the driver's defaults carry a region"
    differ=$(cmp -l "$root/driver.dm" "$devmode" | awk '$1 != 581 && $1 != 582')
    [ "$(stat -c %s "$root/driver.dm")" = "$(stat -c %s "$devmode")" ] && [ -z "$differ" ] ||
      fail "the printer's default devmode is not the driver's: $differ"
    # The language libraries lie in the driver folder with the driver.
    for lib in ZEMAUIUS ZEMAUIGM ZEMAUIJP ZEMACIXX; do
      [ -s "$drivers/$lib.so" ] || fail "$lib.so is not in the driver folder"
    done
    [ -s "$drivers/ZEMAUIUS.strings" ] || fail "ZEMAUIUS.strings is not in the driver folder"
    # So the capability name lists carry the library's texts.
    run 0 "${z[@]}" caps papers bins
    grep -qE '^ +9  A4 +210\.0 x 297\.0 mm$' "$out" || fail "A4 is not listed by name"
    lacks "$out" "(no name)"
    # Again: nothing changes.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer show "$printer"
    diff -u "$root/first" "$out" || fail "a second setup changed the printer"
    ;;
  printer_add_delete)
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add Second
    has "$out" "added: Second"
    run 0 "${z[@]}" printer show Second
    has "$out" '"libzemaui.hlp"'
    has "$out" "Device mode:     220 + 1016 bytes"
    run 0 "${z[@]}" printer delete Second
    has "$out" "deleted: Second"
    run 0 "${z[@]}" printer list
    lacks "$out" "Second"
    has "$out" "$printer"
    run 1 "${z[@]}" printer delete Second
    has "$err" 'cannot delete the printer "Second"'
    run 2 "${z[@]}" printer delete
    has "$err" "printer delete takes one printer name"
    ;;
  admin_settings)
    # An administrator's install settings for a printer not yet added: the
    # spooler's default-devmode call installs the printer from them, each
    # key consumed once and the batch install marked done.
    run 0 "${z[@]}" setup
    admin=$root/drives/c/WINDOWS/system32/ZEMA.ini
    printf '[P2]\r\nSetUserID=ALICE01\r\nSetOwnerID=Owner Two\r\nSetUserCode=4711\r\n' >"$admin"
    run 0 "${z[@]}" printer add P2
    has "$out" "added: P2"
    has "$admin" "DrvInstSet=1"
    lacks "$admin" "SetUserID"
    lacks "$admin" "SetOwnerID"
    lacks "$admin" "SetUserCode"
    run 0 "${z[@]}" printer show P2
    has "$out" "BatchInstallDone"
    has "$out" '"libzemaui.hlp"'
    has "$out" "Device mode:     220 + 1016 bytes"
    # The printer's own INI section holds the marker too.
    grep -rlsq --include='*.INI' --include='*.ini' -e '^\[P2\]' "$root/drives/c" || fail "no INI section for P2"
    # A printer without a section is installed as before, the file unchanged.
    cp "$admin" "$root/admin.before"
    run 0 "${z[@]}" printer add P3
    cmp -s "$admin" "$root/admin.before" || fail "adding P3 changed the administrator's file"
    ;;
  connection)
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer connect --server '\\OFFICE' Remote
    has "$out" 'connected: Remote on \\OFFICE'
    run 0 "${z[@]}" printer show Remote
    has "$out" 'Server:          \\OFFICE'
    # The connection's own set-up leaves the printer's help file alone.
    lacks "$out" '"libzemaui.hlp"'
    run 0 "${z[@]}" printer delete Remote
    has "$out" "deleted: Remote"
    run 0 "${z[@]}" printer list
    lacks "$out" "Remote"
    run 2 "${z[@]}" printer connect Remote --server ''
    has "$err" "a connection needs a printer name and a server name"
    run 0 "${z[@]}" printer list
    lacks "$out" "Remote"
    ;;
  print)
    # A first print sets the printer up as setup does: its default devmode
    # comes from the interface library.
    run 0 "${z[@]}" print -o "$root/first.prn"
    run 0 "${z[@]}" printer show "$printer"
    has "$out" "Device mode:     220 + 1016 bytes"
    has "$out" "DriverName"
    # The document events around the job, and the help-text library's texts
    # arriving at the graphics library with escape 122: 2,104 bytes.
    run 0 "${z[@]}" setup
    printf '15000\tFirst text\n15002\t%s\n' "$(head -c 300 /dev/zero | tr '\0' 'x')" >"$drivers/libzemaui.strings"
    run 0 "${z[@]}" print --show-events -o "$root/page.prn"
    has "$out" "printed 1 page(s)"
    has "$out" "document events: CREATEDCPRE=1 CREATEDCPOST=1 STARTDOC=1 STARTDOCPOST=1 STARTPAGE=1 ENDPAGE=0 ENDDOC=0 DELETEDC=0"
    has "$out" "escape 122 to the graphics library: 2104 bytes, answer 1"
    has "$out" 'key 731 string 15000: "First text"'
    has "$out" 'key 733 string 15001: ""'
    # The 300-character text arrives cut to 260 (shown shortened).
    has "$out" 'key 735 string 15002: "xxxxxxxxxx'
    has "$out" '(260 bytes)"'
    run 0 "${z[@]}" dump "$root/page.prn"
    has "$out" "1 page display list(s), 0 problem(s)"
    ;;
  *)
    fail "no case $name"
    ;;
esac
exit $failed
