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
# The maker's stand-in libraries log their calls for the checks below.
export ZEMA_STANDIN_LOG=1
zema=$1
fixtures=$2
name=$3
arg=${4:-}
# The window system's fixture dialogs (zema ui), beside the page scripts.
ui_fixtures=$fixtures/../platform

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
  checked "$want" $? "$@"
}

# run_small_files RC BLOCKS ARGS...: run, with no file allowed to grow past
# BLOCKS KB (as on a full disk; writes fail instead of stopping the
# program). Standard error goes through a pipe, which the limit spares.
run_small_files() {
  local want=$1 blocks=$2
  shift 2
  local text rc
  text=$( (
    trap '' XFSZ
    ulimit -f "$blocks"
    exec "$zema" "$@"
  ) 2>&1 >/dev/null)
  rc=$?
  printf '%s\n' "$text" >"$err"
  checked "$want" "$rc" "$@"
}

# run_bounded RC ARGS...: run, with the process held to 60 seconds of CPU
# and 240 of wall time (a read without end, or a wait on a FIFO, is killed
# and fails the case) and, outside the sanitizer builds (whose shadow memory
# needs the address space), to 4 GB of address space.
run_bounded() {
  local want=$1
  shift
  (
    ulimit -t 60
    grep -qa __asan_init "$zema" || ulimit -v 4000000
    exec timeout -s KILL 240 "$zema" "$@"
  ) >"$out" 2>"$err"
  checked "$want" $? "$@"
}

# checked RC GOT ARGS...: the report of a run.
checked() {
  local want=$1 rc=$2
  shift 2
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

# lacks FILE TEXT: the file does not hold TEXT.
lacks() {
  ! grep -qF -- "$2" "$1" || {
    fail "$(basename "$1") holds: $2"
    cat "$1"
  }
}

# empty FILE: nothing was written there.
empty() {
  [ ! -s "$1" ] || {
    fail "$(basename "$1") is not empty"
    cat "$1"
  }
}

# A dump as it compares with the goldens: the job header's lines that name
# the moment and the driver blanked, and the offsets left out, as the
# header's length (and so every later offset) follows the driver's name.
# The help-file lines are left out too: a printer zema adds is set up by the
# interface library's initialise event, which stores its help file, while
# the goldens' printers are made without installation.
normalised_dump() {
  sed -E -e 's/^[0-9a-f]{8}  /  /' \
    -e '1s/job header, [0-9]+ bytes/job header, N bytes/' \
    -e 's/^(    \| @PJL SET (DATE|TIME|ZEMADRIVERNAME) ?= ?).*/\1.../' \
    -e '/^    \| @PJL SET HELP(FILE|LIBRARY)=/d' "$1"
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
    # The printer was installed: its regional defaults are in the machine
    # folder's "norvauser.ini".
    has "$root/drives/c/_zema/norvauser.ini" "[$printer]"
    has "$root/drives/c/_zema/norvauser.ini" "DefPaper=9"
    ;;
  user)
    # A second user of the machine: made on first use, with a profile of
    # its own; no administrator, so it cannot add printers.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" --user bob printer list
    has "$out" "$printer"
    [ -d "$root/drives/c/Users/bob" ] || fail "no profile folder for bob"
    [ ! -d "$root/drives/c/Users/alice" ] || fail "a profile for a user not seen yet"
    run 0 "${z[@]}" --user=alice print -o "$root/alice.prn"
    [ -d "$root/drives/c/Users/alice" ] || fail "no profile folder for alice"
    run 1 "${z[@]}" --user bob printer add Third
    has "$err" "the user bob is no administrator"
    run 2 "${z[@]}" --user "b/ob" printer list
    has "$err" "is no user name"
    run 2 "${z[@]}" --user "" printer list
    run 2 "${z[@]}" --user
    has "$err" "--user needs a user name"
    ;;
  printer_list)
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer list
    has "$out" "$printer"$'\t'"$printer"
    # A header, the default printer, and which entries are connections.
    run 0 "${z[@]}" printer add Second
    run 0 "${z[@]}" printer connect Remote --server '\\SRV'
    run 0 "${z[@]}" printer list
    [ "$(head -1 "$out")" = $'NAME\tDRIVER\tPORT\tKIND\tDEFAULT\tSTATE' ] || fail "no header line"
    has "$out" "$printer"$'\t'"$printer"$'\tFILE:\tlocal\tdefault\tready'
    has "$out" "Second"$'\t'"$printer"$'\tFILE:\tlocal\t-\tready'
    grep -qE $'^[^\t]*Remote\t[^\t]*\t[^\t]*\tconnection to \\\\\\\\SRV\t-\tready$' "$out" ||
      fail "the connection is not shown as one"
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
    # Without --root the machine lives under $HOME and is set up on first
    # use; the set-up is told on standard error, not in the command's output.
    HOME=$root run 0 printer list
    has "$out" "$printer"
    lacks "$out" "root:"
    has "$err" "zema: set up a new machine in $root/.zema/root"
    [ "$(grep -c . "$out")" -eq 2 ] || fail "the list holds more than its header and the printer"
    [ -d "$root/.zema/root" ] || fail "no machine under \$HOME/.zema/root"
    # Without HOME there is no per-user machine (a folder under /tmp could
    # be another user's): the command is refused and says what to do.
    env -u HOME "$zema" printer list >"$out" 2>"$err"
    checked 1 $? printer list
    has "$err" "HOME is not set"
    has "$err" "give --root DIR"
    empty "$out"
    HOME=relative run 1 print -o "$root/x.prn"
    has "$err" "HOME is not set (or not an absolute folder)"
    [ ! -e "$root/x.prn" ] || fail "a print ran without a machine"
    ;;
  print_test_page)
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" print -o "$root/page.prn"
    has "$out" "printed 1 page(s)"
    dump_clean "$root/page.prn" 1
    has "$out" '@PJL SET JOBNAME = "Test page"'
    # Every record's mode is named, the figure drawn with pen and brush too.
    has "$out" "mode 3 (stroke and alternate fill)"
    lacks "$out" "(unknown)"
    ;;
  print_default_devmode)
    # A job that names no devmode prints with the printer's default devmode
    # as the spooler keeps it: turned to landscape there (as an
    # administrator's new default would be), the job is landscape.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" print -o "$root/page.prn"
    run 0 dump "$root/page.prn"
    has "$out" "@PJL SET ORIENTATION=PORTRAIT"
    devmode=$(find "$root/spooler/printers" -name devmode.bin)
    # dmOrientation is the 16-bit field at byte 76; 2 is DMORIENT_LANDSCAPE.
    printf '\x02\x00' | dd of="$devmode" bs=1 seek=76 conv=notrunc status=none
    run 0 "${z[@]}" print -o "$root/page.prn"
    run 0 dump "$root/page.prn"
    has "$out" "@PJL SET ORIENTATION=LANDSCAPE"
    ;;
  print_filter_plugin)
    # A filter plug-in that "ZEMAPLUG.ini" in the driver folder names takes
    # the job: it opens with its own path and the output library's, and
    # the stream it writes is the job.
    run 0 "${z[@]}" setup
    drv=$(find "$root/drives/c" -ipath '*/spool/drivers/w32x86/3' -type d | head -1)
    [ -n "$drv" ] || fail "no driver folder"
    cp "$(dirname "$zema")/../lib/libzemafilter.so" "$drv/zemafilter.dll"
    printf '[iZEMAFilter]\r\nCount=1\r\nPluginID0=filter\r\n[filter]\r\nInstallPath=zemafilter.dll\r\n' \
      >"$drv/ZEMAPLUG.ini"
    ZEMA_FILTER_LOG=$root/filter.log run 0 "${z[@]}" print -o "$root/page.prn"
    has "$out" "printed 1 page(s)"
    has "$root/filter.log" "zemafilter.dll"
    dump_clean "$root/page.prn" 1
    ;;
  sheet_toolbar_plugin)
    # The toolbar plug-in installed for a printer of the driver the build's
    # model list names: its device sheet shows the plug-in's page after the
    # driver's, made from the template the plug-in builds in memory, and the
    # plug-in is unloaded when the sheet closes. The built-in printer's
    # driver is not in the list: its sheet shows no such page.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add Toolbar --driver "TERVOX MODELC ZEMA"
    run 0 "${z[@]}" plugin add --printer Toolbar toolbar "$(dirname "$zema")/../lib/libzematbui.so"
    host=$(sed -n 's/^installed toolbar plug-in com\.norva\.tolvaUI: //p' "$out")
    [ -n "$host" ] || fail "the install did not say where the library went"
    run 0 "${z[@]}" sheet --printer Toolbar --device --page Toolbar --cancel --png "$root/pictures"
    [ -s "$root/pictures/page-Toolbar.png" ] || fail "no picture of the plug-in's page"
    has "$host.log" "CreatePage size=40 printer=Toolbar maychange=1"
    [ "$(tail -1 "$host.log")" = unload ] || fail "the plug-in stayed loaded"
    grep -c '^Dispose$' "$host.log" | grep -qx 1 || fail "the plug-in's table was not given back once"
    # Installing again lists the plug-in once.
    run 0 "${z[@]}" plugin add --printer Toolbar toolbar "$(dirname "$zema")/../lib/libzematbui.so"
    run 0 "${z[@]}" printer show Toolbar
    has "$out" "PluginIDCount"
    run 0 "${z[@]}" plugin add toolbar "$(dirname "$zema")/../lib/libzematbui.so"
    rm -f "$host.log"
    run 1 "${z[@]}" sheet --device --page Toolbar --cancel
    has "$err" 'the sheet has no page "Toolbar"'
    # The library is loaded before the driver is looked up, and let go
    # without being asked for its interface.
    [ "$(tr '\n' ' ' <"$host.log")" = "load unload " ] || fail "the plug-in was asked for a page of another driver"
    run 2 "${z[@]}" plugin add toolbar
    run 2 "${z[@]}" plugin add printer "$(dirname "$zema")/../lib/libzematbui.so"
    run 1 "${z[@]}" plugin add filter "$root/missing.so"
    ;;
  sheet_uicontrol_plugin)
    # A UI-control plug-in that claims the watermark: the document sheet's
    # merge hands the watermark over to it (item 542 on, the driver's stamp
    # off), and the layout page hides the stamp controls. One that claims
    # nothing leaves them.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" plugin add uicontrol "$(dirname "$zema")/../lib/libzemauictrl.so"
    host=$(sed -n 's/^installed uicontrol plug-in libzemauictrl: //p' "$out")
    [ -n "$host" ] || fail "the install did not say where the library went"
    run 0 "${z[@]}" sheet --list
    has "$out" '2088 zdmFuncSelectWaterMark: check box "Print a stamp or overlay" = 0'
    has "$host.log" "Query kind=2 -> 1 value=0"
    echo "watermark = 1" >"$host.script"
    run 0 "${z[@]}" sheet --list
    has "$host.log" "Query kind=2 -> 1 value=1"
    has "$out" '2088 zdmFuncSelectWaterMark: check box (hidden) "Print a stamp or overlay" = 0'
    has "$out" '2091 IDD_DIALOG_STAMP_CHAR: button (hidden) "New text stamp..."'
    [ "$(grep -c '^load$' "$host.log")" = "$(grep -c '^unload$' "$host.log")" ] || fail "a load was not freed"
    [ "$(grep -c '^Open' "$host.log")" = "$(grep -c '^Close$' "$host.log")" ] || fail "a handle was not closed"
    ;;
  print_without_setup)
    # The built-in printer is set up on first use.
    run 0 "${z[@]}" print -o "$root/page.prn"
    dump_clean "$root/page.prn" 1
    ;;
  print_script)
    pages=$(grep -cE '^[[:space:]]*page[[:space:]]*$' "$fixtures/$arg")
    stem=${arg%.txt}
    # The goldens were printed on a printer named "Office".
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add Office
    run 0 "${z[@]}" print --printer Office -o "$root/job.prn" "$fixtures/$arg"
    has "$out" "printed $pages page(s)"
    dump_clean "$root/job.prn" "$pages"
    case $stem in
      banded | preview | spans)
        # Their goldens print with settings a command line cannot give (a
        # devmode of raster items; a preview setting stored with the
        # printer; the large-path switch): the pages and a clean listing
        # are what is compared.
        ;;
      *)
        # Every record, field and line of the listing but the moment and
        # the driver's name in the job header.
        normalised_dump "$out" >"$root/got.dump"
        normalised_dump "$fixtures/$stem.dump" >"$root/want.dump"
        diff -u "$root/want.dump" "$root/got.dump" >"$root/dump.diff" || {
          fail "the listing of $arg differs from $stem.dump"
          cat "$root/dump.diff"
        }
        ;;
    esac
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
    has "$err" 'zema: printer "Nobody": no such printer (`zema printer list` lists the printers'
    ;;
  unknown_subcommand)
    run 2 "${z[@]}" frobnicate
    has "$err" "usage: zema [--root DIR] [--user NAME] COMMAND"
    has "$err" 'zema: unknown command "frobnicate"'
    run 2 "${z[@]}" printer frobnicate
    has "$err" 'zema: unknown printer subcommand "frobnicate"'
    has "$err" "usage: zema [--root DIR] printer add NAME"
    run 2 "${z[@]}" print --frobnicate
    has "$err" "zema: print: unknown option --frobnicate"
    has "$err" "usage: zema [--root DIR] print"
    ;;
  bad_page_script)
    printf 'page\n  pen color=red\nendpage\n' >"$root/bad.txt"
    run 1 "${z[@]}" print -o "$root/page.prn" "$root/bad.txt"
    has "$err" "line 2:"
    run 1 "${z[@]}" print -o "$root/page.prn" "$root/missing.txt"
    has "$err" "cannot read $root/missing.txt: No such file or directory"
    ;;
  help)
    # Every way of asking for help prints usage on stdout and exits 0.
    for words in "--help" "-h" "help" "help setup" "help printer" "help printer add" "help print" \
      "help dump" "help pjl" "help help" "setup --help" "pjl --help" "pjl change --help" "printer --help" "printer add --help" "printer list --help" \
      "printer show -h" "print --help" "dump --help" "print -o x.prn --help"; do
      read -ra w <<<"$words"
      run 0 "${z[@]}" "${w[@]}"
      has "$out" "usage: zema"
      empty "$err"
    done
    run 0 "${z[@]}" printer add --help
    has "$out" "usage: zema [--root DIR] printer add"
    run 0 "${z[@]}" dump --help
    has "$out" "usage: zema dump FILE"
    # Help ran nothing: no setup, no printer called "--help", no root.
    [ ! -e "$root/spooler" ] || fail "asking for help made a machine"
    run 2 "${z[@]}"
    has "$err" "no command given"
    run 2 "${z[@]}" help frobnicate
    has "$err" 'no help on "frobnicate"'
    ;;
  no_machine_until_needed)
    # Without --root, help, usage errors and dump make nothing under $HOME.
    home=$root/home
    mkdir "$home"
    HOME=$home run 0 -h
    HOME=$home run 0 help print
    HOME=$home run 0 setup --help
    HOME=$home run 0 printer add --help
    HOME=$home run 2 frobnicate
    HOME=$home run 2 printer add --frobnicate
    HOME=$home run 2 dump "$root/missing.prn"
    [ -z "$(ls -A "$home")" ] || fail "a command that needs no machine made $(ls -A "$home")"
    run 2 --root "" printer list
    has "$err" "zema: --root needs a folder, not an empty name"
    run 2 --root
    has "$err" "zema: --root needs a folder"
    ;;
  options_are_not_names)
    run 0 "${z[@]}" setup
    run 2 "${z[@]}" printer add --frobnicate
    has "$err" "zema: printer add: unknown option --frobnicate"
    run 2 "${z[@]}" printer show -x
    has "$err" "zema: printer show: unknown option -x"
    run 2 "${z[@]}" printer add
    has "$err" "printer add takes one printer name"
    run 2 "${z[@]}" printer add --driver
    has "$err" "--driver needs a value"
    # After `--` a name may start with '-'.
    run 0 "${z[@]}" printer add -- -dash
    has "$out" "added: -dash"
    run 0 "${z[@]}" printer list
    has "$out" "-dash"$'\t'"$printer"
    lacks "$out" "--help"
    lacks "$out" "--frobnicate"
    run 2 "${z[@]}" print a.txt b.txt
    has "$err" "one page script at most"
    run 2 "${z[@]}" setup extra
    has "$err" "setup takes no arguments"
    ;;
  list_without_printers)
    # A root without printers says how to add the built-in one.
    run 0 "${z[@]}" printer list
    has "$out" "(no printers) \`zema --root $root setup\` adds the built-in printer, \"$printer\""
    ;;
  output_kept_on_failure)
    run 0 "${z[@]}" setup
    # An existing file survives a job that fails while it is written.
    echo "old stream" >"$root/kept.prn"
    ZEMA_PORT_FAIL_AFTER=100 run 1 "${z[@]}" print -o "$root/kept.prn"
    [ "$(cat "$root/kept.prn")" = "old stream" ] || fail "a failed print changed the existing file"
    # ... and a page script that fails to load, and a refused devmode.
    printf 'page\n  pen color=red\nendpage\n' >"$root/bad.txt"
    run 1 "${z[@]}" print -o "$root/kept.prn" "$root/bad.txt"
    head -c 40 /dev/zero >"$root/short.dm"
    run 1 "${z[@]}" print --devmode "$root/short.dm" -o "$root/kept.prn"
    [ "$(cat "$root/kept.prn")" = "old stream" ] || fail "a refused print changed the existing file"
    # A special file is refused and left as it is: a pipe, and as root a
    # device node.
    mkfifo "$root/pipe"
    run 1 "${z[@]}" print -o "$root/pipe"
    has "$err" "pipe is not a regular file"
    [ -p "$root/pipe" ] || fail "the pipe was replaced"
    if [ "$(id -u)" -eq 0 ]; then
      mknod "$root/null" c 1 3
      run 1 "${z[@]}" print -o "$root/null"
      has "$err" "null is not a regular file"
      [ -c "$root/null" ] || fail "the device node was replaced"
    fi
    # A link that leads nowhere is named with where it points and why.
    ln -s nowhere.prn "$root/dangling.prn"
    run 1 "${z[@]}" print -o "$root/dangling.prn"
    has "$err" "-o $root/dangling.prn is a symbolic link to nowhere.prn, which does not exist"
    [ -L "$root/dangling.prn" ] && [ ! -e "$root/nowhere.prn" ] || fail "the dangling link was followed"
    ln -s loop.prn "$root/loop.prn"
    run 1 "${z[@]}" print -o "$root/loop.prn"
    has "$err" "-o $root/loop.prn is a symbolic link to loop.prn, which leads round a loop of links"
    # A folder is no output; a missing folder is not made.
    run 1 "${z[@]}" print -o "$root/spooler"
    has "$err" "spooler is a folder; give -o a file name"
    run 1 "${z[@]}" print -o "$root/new/page.prn"
    has "$err" "the folder $root/new of $root/new/page.prn does not exist; make it first"
    [ ! -e "$root/new" ] || fail "a missing folder was made"
    # No temporary file is left beside the target.
    leftovers=$(find "$root" -maxdepth 1 -name '.*.zema-*')
    [ -z "$leftovers" ] || fail "temporary files left: $leftovers"
    # A job that prints replaces the file whole, through a link to it too.
    run 0 "${z[@]}" print -o "$root/kept.prn"
    dump_clean "$root/kept.prn" 1
    ln -s kept.prn "$root/link.prn"
    run 0 "${z[@]}" print -o "$root/link.prn"
    [ -L "$root/link.prn" ] || fail "the link was replaced by a file"
    dump_clean "$root/kept.prn" 1
    ;;
  printer_names)
    run 0 "${z[@]}" setup
    # A name outside ASCII is read as UTF-8: added, listed, shown, printed on.
    run 0 "${z[@]}" printer add "Drücker"
    has "$out" "added: Drücker"
    run 0 "${z[@]}" printer list
    has "$out" "Drücker"$'\t'"$printer"
    run 0 "${z[@]}" printer show "Drücker"
    has "$out" "Printer:         Drücker"
    run 0 "${z[@]}" print --printer "Drücker" -o "$root/page.prn"
    dump_clean "$root/page.prn" 1
    has "$out" '@PJL SET PRINTERNAME="Dr'
    # Names the spooler refuses, each with its reason.
    run 1 "${z[@]}" printer add $'two\nlines'
    has "$err" "a printer name cannot hold a line break"
    run 1 "${z[@]}" printer add "a/b"
    has "$err" "a printer name cannot hold '/' or '\\'"
    run 1 "${z[@]}" printer add 'a\b'
    has "$err" "a printer name cannot hold '/' or '\\'"
    run 1 "${z[@]}" print --printer $'two\nlines' -o "$root/page.prn"
    has "$err" "a printer name cannot hold a line break"
    run 1 "${z[@]}" printer add "$(printf '%05000d' 0)"
    has "$err" "the name is too long: a printer name has at most 220 characters"
    lacks "$err" "already exists"
    run 1 "${z[@]}" printer add $'\xff\xfe'
    has "$err" "the printer name is not UTF-8 text"
    run 1 "${z[@]}" printer add "Drücker"
    has "$err" "a printer of that name already exists"
    # The 220-character limit counts characters, whatever they are: such
    # names are added, shown and printed on, each as its own printer; one
    # character more is refused at once.
    umlauts=$(printf 'ü%.0s' $(seq 43))
    ideographs=$(printf '漢%.0s' $(seq 219))
    for name in "$umlauts" "${ideographs}字" "${ideographs}文"; do
      run 0 "${z[@]}" printer add "$name"
      run 0 "${z[@]}" printer show "$name"
      has "$out" "Printer:         $name"
    done
    run 0 "${z[@]}" print --printer "$umlauts" -o "$root/page.prn"
    dump_clean "$root/page.prn" 1
    run 0 "${z[@]}" print --printer "${ideographs}字" -o "$root/page.prn"
    run 1 "${z[@]}" printer add "${ideographs}字文"
    has "$err" "the name is too long: a printer name has at most 220 characters"
    run 0 "${z[@]}" printer list
    [ "$(grep -c "^$ideographs" "$out")" -eq 2 ] || fail "the two long names are not two printers"
    ;;
  print_header_text)
    # Names that reach the job header's PJL lines cannot end a line or the
    # job: a document name carrying a universal exit and a new language,
    # and a printer name holding a quote.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add 'Say "hi"'
    printf 'doc name="x\033%%-12345X@PJL ENTER LANGUAGE=EVIL\r\033%%-12345X"\npage\nendpage\n' >"$root/evil.txt"
    run 0 "${z[@]}" print --printer 'Say "hi"' -o "$root/evil.prn" "$root/evil.txt"
    run 0 "${z[@]}" print --printer 'Say "hi"' -o "$root/plain.prn"
    exits() { grep -aoc $'\033%-12345X' "$1"; }
    [ "$(exits "$root/evil.prn")" = "$(exits "$root/plain.prn")" ] || fail "the document name added a universal exit"
    grep -aq $'\033%-12345X@PJL ENTER LANGUAGE=EVIL' "$root/evil.prn" && fail "the job switches language"
    run 0 dump "$root/evil.prn"
    has "$out" '@PJL SET JOBNAME = "x %-12345X@PJL ENTER LANGUAGE=EVIL  %-12345X"'
    has "$out" "@PJL SET PRINTERNAME=\"Say 'hi'\""
    ;;
  datafile_cut)
    # A data file cut inside a string is refused: no job goes out with an
    # empty header.
    run 0 "${z[@]}" setup
    datafile=$(find "$root/drives" -name ZEMAMODELA.ZPD)
    at=$(grep -bo '"@PJL SET PAPER=' "$datafile" | head -1 | cut -d: -f1)
    head -c $((at + 8)) "$datafile" >"$root/cut.zpd"
    cat "$root/cut.zpd" >"$datafile"
    run 1 "${z[@]}" print -o "$root/page.prn"
    has "$err" "its settings or its data file could not be read"
    [ ! -e "$root/page.prn" ] || fail "a cut data file printed a job"
    ;;
  unbounded_reads)
    # Every file zema reads is a regular file of a size that makes sense
    # for it: a device without end, a FIFO without a writer and a file far
    # too long are refused with a message, never read to exhaustion or
    # waited on.
    run 0 "${z[@]}" setup
    mkfifo "$root/fifo"
    truncate -s 65M "$root/huge"
    truncate -s 200K "$root/huge.dm"
    for source in /dev/zero "$root/fifo"; do
      run_bounded 1 "${z[@]}" print -o "$root/page.prn" "$source"
      has "$err" "cannot read $source: not a regular file"
      run_bounded 1 "${z[@]}" print --devmode "$source" -o "$root/page.prn"
      has "$err" "cannot read $source: not a regular file"
      run_bounded 1 "${z[@]}" devmode --in "$source"
      has "$err" "cannot read $source: not a regular file"
      run_bounded 1 "${z[@]}" pjl base "$source"
      has "$err" "cannot read $source: not a regular file"
      run_bounded 1 ui picture "$source" 7 "$root/x.png"
      has "$err" "not a regular file"
      printf 'icm profile=%s\npage\nendpage\n' "$source" >"$root/icm.txt"
      run_bounded 1 "${z[@]}" print -o "$root/page.prn" "$root/icm.txt"
      has "$err" "the colour profile cannot be read: not a regular file"
      printf 'page\n  image 0 0 png=%s\nendpage\n' "$source" >"$root/png.txt"
      run_bounded 1 "${z[@]}" print -o "$root/page.prn" "$root/png.txt"
      has "$err" "line 2: $source: cannot read: not a regular file"
    done
    run_bounded 1 "${z[@]}" print -o "$root/page.prn" "$root/huge"
    has "$err" "cannot read $root/huge: larger than"
    run_bounded 1 "${z[@]}" print --devmode "$root/huge.dm" -o "$root/page.prn"
    has "$err" "cannot read $root/huge.dm: larger than 131070 bytes"
    [ ! -e "$root/page.prn" ] || fail "a refused input left a stream"
    # A template of a few bytes whose sizes would ask for gigabytes of
    # pixels is refused before anything is allocated.
    printf 'DIALOG 7 0 0 32767 32767\n{\n}\n' >"$root/huge.dlg"
    run_bounded 1 ui picture "$root/huge.dlg" 7 "$root/huge.png"
    has "$err" "the dialog 7 is too large to draw"
    [ ! -e "$root/huge.png" ] || fail "a refused dialog left a picture"
    # The driver's data file replaced by a FIFO: the printer cannot be set
    # up, and nothing waits on the FIFO.
    datafile=$(find "$root/drives" -name ZEMAMODELA.ZPD)
    rm "$datafile" && mkfifo "$datafile"
    run_bounded 1 "${z[@]}" caps papers
    run_bounded 1 "${z[@]}" print -o "$root/page.prn"
    has "$err" "its settings or its data file could not be read"
    ;;
  killed_print_leftovers)
    # A print killed while it writes its job leaves its temporary file; the
    # next print, or setup, removes it, and never the file of a print that
    # is still running. The port's call log is a FIFO nobody reads, so the
    # print waits at its first output call, its job file made, until killed.
    run 0 "${z[@]}" setup
    mkfifo "$root/log"
    for cleaner in print setup; do
      ZEMA_PORT_LOG=$root/log "$zema" "${z[@]}" print -o "$root/page.prn" >/dev/null 2>&1 &
      job=$!
      left=
      for _ in $(seq 1200); do
        left=$(find "$root" -maxdepth 1 -name '.page.prn.zema-*')
        [ -n "$left" ] && break
        sleep 0.1
      done
      [ -n "$left" ] || fail "no job file while the print runs"
      if [ "$cleaner" = print ]; then
        run 0 "${z[@]}" print -o "$root/other.prn"
      else
        run 0 "${z[@]}" setup
      fi
      [ -n "$left" ] && [ -e "$left" ] || fail "$cleaner removed the job file of a running print"
      kill -KILL "$job"
      wait "$job" 2>/dev/null
      [ -n "$left" ] && [ -e "$left" ] || fail "the killed print took its job file along"
      if [ "$cleaner" = print ]; then
        run 0 "${z[@]}" print -o "$root/other.prn"
      else
        run 0 "${z[@]}" setup
      fi
      [ -n "$left" ] && [ -e "$left" ] && fail "$cleaner left the job file of a killed print"
      [ -z "$(ls -A "$root/spooler/outputs")" ] || fail "notes left: $(ls -A "$root/spooler/outputs")"
    done
    [ -e "$root/other.prn" ] || fail "the print beside the killed one did not print"
    ;;
  big_printer_ini)
    # The printer INI grown to a hundred thousand sections, the printer's
    # own last: the sheet's look-ups stay linear in the file (it is parsed
    # once per load, its sections found by an index), held to a CPU limit
    # that a scan of the file for every look-up far exceeds.
    run 0 "${z[@]}" setup
    ini=$root/drives/c/_zema/zemaprinter.ini
    awk 'BEGIN { for (i = 0; i < 100000; i++) printf "[Printer %d]\nKey=1\n", i }' >"$root/big.ini"
    cat "$ini" >>"$root/big.ini"
    mv "$root/big.ini" "$ini"
    run_bounded 0 "${z[@]}" sheet --ok
    has "$ini" "[Printer 99999]"
    ;;
  damaged_key_file)
    # One bit flipped in the file of the printer's stored settings: the
    # damage is told (show, print), never read as other values or as none,
    # and adding the printer again makes them afresh.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add Flipped
    values=$(find "$root/spooler/printers/flipped/data/printerdriverdata" -name .values)
    [ -n "$values" ] || fail "no stored settings"
    byte=$(od -An -tu1 -j 40 -N 1 "$values" | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 4)))" | dd of="$values" bs=1 seek=40 conv=notrunc status=none
    run 1 "${z[@]}" printer show Flipped
    has "$out" "Printer data (PrinterDriverData): damaged"
    has "$err" "the printer's stored settings are damaged"
    run 1 "${z[@]}" print --printer Flipped -o "$root/page.prn"
    has "$err" "the printer's stored settings are damaged"
    [ ! -e "$root/page.prn" ] || fail "a printer with damaged settings printed"
    run 0 "${z[@]}" printer delete Flipped
    run 0 "${z[@]}" printer add Flipped
    run 0 "${z[@]}" print --printer Flipped -o "$root/page.prn"
    ;;
  store_errors)
    run 0 "${z[@]}" setup
    # A store that cannot grow is reported as a full disk, not as a printer
    # that exists; nothing is left half made.
    run_small_files 1 0 "${z[@]}" printer add Full
    has "$err" 'cannot add the printer "Full": the disk holding'
    has "$err" "is full"
    run 0 "${z[@]}" printer list
    lacks "$out" "Full"
    run 0 "${z[@]}" printer add Full
    # A read-only root (root may write anywhere, so only for other users).
    if [ "$(id -u)" -ne 0 ]; then
      chmod a-w "$root/spooler/printers"
      run 1 "${z[@]}" printer add ReadOnly
      chmod u+w "$root/spooler/printers"
      has "$err" "permission denied"
    fi
    ;;
  print_errors)
    run 0 "${z[@]}" setup
    # A full disk while the job is written names the disk and the file.
    run_small_files 1 1 "${z[@]}" print -o "$root/page.prn"
    has "$err" "the job could not be written to $root/page.prn: the disk holding $root is full"
    [ ! -e "$root/page.prn" ] || fail "a failed job left a stream"
    # A damaged printer record names the printer and what to do.
    run 0 "${z[@]}" printer add Damaged
    record=$(grep -rl "PrinterName=Damaged" "$root/spooler/printers")
    echo "garbage" >"$record"
    run 1 "${z[@]}" print --printer Damaged -o "$root/page.prn"
    has "$err" "printer \"Damaged\": the spooler's record of the printer is damaged"
    has "$err" "add the printer again"
    lacks "$err" "DrvEnablePDEV"
    run 1 "${z[@]}" printer show Damaged
    has "$err" "the spooler's record of the printer is damaged"
    # A damaged data file: the driver cannot set the printer up; the message
    # says so and how to reinstall, and the reinstalled driver prints.
    datafile=$(find "$root/drives" -name ZEMAMODELA.ZPD)
    head -c 100 /dev/zero >"$datafile"
    run 1 "${z[@]}" print -o "$root/page.prn"
    has "$err" "the driver could not set up the printer \"$printer\""
    has "$err" "its settings or its data file could not be read"
    has "$err" "\`zema --root $root setup\` reinstalls the built-in driver"
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" print -o "$root/page.prn"
    ;;
  api_job)
    # The job and security values through `zema api` on a printer with its
    # hard disk and the interface of API version 16: a locked print with an
    # eight-digit password, methods and passwords the interface refuses, the
    # network key and the authentication user.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" device set "model=$printer" trays=3,5 paper=23,58 options=1,3 version=V1
    run 0 "${z[@]}" device query
    drvdir=$(find "$root" -type d -ipath '*/spool/drivers/w32x86/3' | head -n 1)
    printf '[ZEMAAPI]\r\nZEMAAPIVer=16\r\n' >"$drvdir/zemaprinter.ini"
    run 0 "${z[@]}" api --version 16 job 1,alice,12345678
    has "$out" "job rc=0 err=0"
    has "$out" '  method=1 user="alice" password="12345678"'
    run 0 "${z[@]}" api --version 16 job 3,bob,4321
    has "$out" '  method=3 user="bob" password="4321"'
    # Method 4, nine digits (the field holds eight and its end) and a user
    # id that is not letters and digits are refused.
    run 1 "${z[@]}" api --version 16 job 4
    has "$out" "job rc=-1 err=7"
    run 1 "${z[@]}" api --version 16 job 1,alice,123456789
    has "$out" "job rc=-1 err=7"
    run 1 "${z[@]}" api --version 16 job 8,al-ice
    has "$out" "job rc=-1 err=11"
    run 0 "${z[@]}" api --version 16 set 60 4=2,8=s:KEY42 get 60 set 59 8=s:alice,265=s:secret
    has "$out" "set StsAuthNetworkKey rc=0"
    has "$out" "  version=1 4=2 8=0"
    has "$out" "set StsAuthUser rc=0"
    run 1 "${z[@]}" api --version 16 set 60 "4=2,8=s:a	b"
    has "$out" "set StsAuthNetworkKey rc=-1 err=11"
    run 2 "${z[@]}" api job
    has "$err" "job needs a print method"
    ;;
  pjl)
    # The PJL-line calls in order on one handle of the built-in printer
    # (set up on first use), from a base file written with bare LFs.
    printf '@PJL SET APLPAGESIZE = A4\n@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET PAPER = A4\n@PJL SET TRAY = TRAY1\n@PJL SET DUPLEX = ON\n@PJL SET BINDING = LEFT\n@PJL SET CALLERVAR = 7\n' >"$root/base.pjl"
    run 0 "${z[@]}" pjl base "$root/base.pjl" change change update '@PJL SET DUPLEX = OFF' change \
      values DUPLEX values TRAY --available option DUPLEX value TRAYPAPERORIENT1 value USERCODE \
      watermarks ini-name devmode
    has "$out" "base $root/base.pjl: "
    has "$out" "  @PJL SET APLPAGESIZE = A4 "
    has "$out" "  @PJL SET CALLERVAR = 7 "
    # The change is handed out once.
    [ "$(grep -c '^change: (none)$' "$out")" -ge 1 ] || fail "a second fetch of the change was not empty"
    has "$out" "update @PJL SET DUPLEX = OFF: "
    has "$out" "values DUPLEX: ON OFF"
    has "$out" "values TRAY --available:"
    has "$out" "option DUPLEX: ON OFF"
    grep -qE '^value TRAYPAPERORIENT1: (PORTRAIT|LANDSCAPE)$' "$out" || fail "no tray orientation"
    has "$out" "value USERCODE: (none)"
    has "$out" "watermarks text: "
    has "$out" "watermarks image: "
    grep -qE '^ini-name: .+' "$out" || fail "no INI name"
    has "$out" "devmode: 1172 bytes"
    has "$out" "  device name: NORVA MODELA ZEMA"
    has "$out" "  dmSize 156, dmDriverExtra 1016"
    empty "$err"
    # A3 paper does not stay with the first tray's A4: the tray line is
    # forced, and reported once.
    run 0 "${z[@]}" pjl base "$root/base.pjl" change update '@PJL SET PAPER = A3' change change
    has "$out" "update @PJL SET PAPER = A3: 1 (a change is ready)"
    grep -qE '^  @PJL SET TRAY = [A-Z0-9]+ $' "$out" || fail "no forced tray line"
    [ "$(tail -1 "$out")" = "change: (none)" ] || fail "the change was handed out twice"
    ;;
  api_chapters)
    # The chapter list edited through the status interface: inserts merge
    # in page order, an overlapping range is refused (error 15) and changes
    # nothing, a move keeps the entry's kind and tray, a delete takes the
    # entry out, and the list is stored: the next process reads it.
    run 0 "${z[@]}" setup
    drv=$(find "$root" -type d -ipath '*/spool/drivers/w32x86/3' | head -n 1)
    [ -n "$drv" ] || fail "no driver folder under the root"
    printf '[ZEMAAPI]\r\nZEMAAPIVer=16\r\n' >"$drv/zemaprinter.ini"
    run 1 "${z[@]}" api --version 16 chapter insert 5,kind=0 chapter insert 3 chapter insert 15-30 \
      chapter insert 10-20 chapters
    has "$out" "chapter insert 10-20 rc=-1 err=15"
    has "$out" "chapters function=1 count=3"
    has "$out" "  1 page=3 kind=1 tray=0 print=0 last=3"
    has "$out" "  2 page=5 kind=0 tray=4 print=0 last=5"
    has "$out" "  3 page=15 kind=3 tray=4 print=0 last=30"
    run 0 "${z[@]}" api --version 16 chapter move 3 40 chapter delete 1 chapters
    has "$out" "chapter move 3 40 rc=0"
    has "$out" "chapter delete 1 rc=0"
    has "$out" " count=2"
    has "$out" "  2 page=40 kind=3 tray=4 print=0 last=55"
    run 1 "${z[@]}" api --version 16 chapter delete 3 chapters
    has "$out" "chapter delete 3 rc=-1 err=7"
    has "$out" "  1 page=5 kind=0 tray=4 print=0 last=5"
    has "$out" "  2 page=40 kind=3 tray=4 print=0 last=55"
    # A range moved onto pages it covers now; a range moved onto another
    # entry is refused and stays where it was.
    run 1 "${z[@]}" api --version 16 chapter move 2 45 chapters chapter move 2 1 chapters
    has "$out" "chapter move 2 45 rc=0"
    has "$out" "  2 page=45 kind=3 tray=4 print=0 last=60"
    has "$out" "chapter move 2 1 rc=-1 err=15"
    [ "$(grep -c "  2 page=45 kind=3 tray=4 print=0 last=60" "$out")" = 2 ] || fail "a refused move lost the range"
    [ "$(grep -c " count=2" "$out")" = 2 ] || fail "a refused move changed the count"
    run 2 "${z[@]}" api chapter insert 0
    has "$err" "chapter pages are PAGE or FIRST-LAST (1-30000), not 0"
    run 2 "${z[@]}" api chapter move 1
    has "$err" "chapter needs insert PAGES, delete N or move N PAGE"
    ;;
  caps)
    # The device capabilities through the printer's interface library, as
    # applications ask for them: readable, then raw bytes.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" caps
    has "$out" "printer: $printer"
    grep -qE '^papers: [1-9][0-9]*$' "$out" || fail "no paper list"
    grep -qE '^      9 .* 210\.0 x 297\.0 mm$' "$out" || fail "A4 is not listed with its size"
    grep -qE '^bins: [1-9][0-9]*$' "$out" || fail "no bin list"
    grep -qE '^resolutions: ([0-9]+x[0-9]+ )+dpi$' "$out" || fail "no resolutions"
    has "$out" "nup (pages per sheet): 1 2 4 9 16"
    has "$out" "size: 220"
    has "$out" "extra: 1016"
    has "$out" "copies: 999"
    has "$out" "personality: ZEMA"
    grep -qE '^smallest extent: [0-9.]+ x [0-9.]+ mm$' "$out" || fail "no smallest extent"
    empty "$err"
    run 0 "${z[@]}" caps --raw nup size papers
    has "$out" "nup (33): 5"
    has "$out" "  01 00 00 00 02 00 00 00 04 00 00 00 09 00 00 00 10 00 00 00"
    has "$out" "size (8): 220"
    # Questions the driver does not answer fail the run, named as such.
    run 1 "${z[@]}" caps manufacturer
    has "$out" "manufacturer: not answered"
    run 2 "${z[@]}" caps frobnicate
    has "$err" 'unknown capability "frobnicate"'
    run 1 "${z[@]}" caps --printer "No Such Printer"
    has "$err" 'printer "No Such Printer"'
    ;;
  api_allcaps)
    # The all-capabilities record through libzemaexc, printed by field: at
    # the newest API version (the driver folder's INI allows it) the later
    # fields are filled; at version 5 they stay empty. Each run frees its
    # record.
    run 0 "${z[@]}" setup
    drvdir=$(find "$root" -type d -ipath '*/spool/drivers/w32x86/3' | head -n 1)
    [ -n "$drvdir" ] || fail "no driver folder under the root"
    printf '[ZEMAAPI]\r\nZEMAAPIVer=16\r\n' >"$drvdir/zemaprinter.ini"
    run 0 "${z[@]}" api --version 16 allcaps
    has "$out" "allcaps record err="
    grep -qE '^  bitmap: status ids 1-' "$out" || fail "no bitmap line"
    has "$out" "  one (caps 1) = 1"
    has "$out" "  maxCopies (caps 17) = 999"
    grep -qE '^  papers \(caps 10\) \[[1-9][0-9]*\]( -?[0-9]+)+$' "$out" || fail "no paper list"
    grep -qE '^  paperNames \(caps 11\) \[[1-9][0-9]*\] ".+"' "$out" || fail "no paper names"
    grep -qE '^  customMaxLong \(caps 124\) = [1-9][0-9]*, [1-9][0-9]*$' "$out" || fail "no long extent"
    grep -qE '^  mediaTypeLongNames \(caps 127\) \[[1-9]' "$out" || fail "no long media names"
    has "$out" "  free rc=1"
    [ "$(grep -c ' (caps [0-9]*) ' "$out")" = 150 ] || fail "not every field printed"
    empty "$err"
    run 0 "${z[@]}" api --version 5 allcaps
    has "$out" "  one (caps 1) = 1"
    has "$out" "  customMaxLong (caps 124) = 0, 0"
    has "$out" "  mediaTypeLongNames (caps 127) [0]"
    has "$out" "  printMacros (caps 266) [0]"
    has "$out" "  free rc=1"
    empty "$err"
    ;;
  devmode)
    # Document properties on the printer's settings with fields set as an
    # application sets them; the result kept, read back and converted.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" devmode --set orientation=landscape --set copies=3 -o "$root/land.dm"
    has "$out" "document properties: 1"
    has "$out" "size: 220 + 1016 bytes, version 0x0401, driver 0x0400"
    grep -qE '^  orientation +2 \(landscape\)$' "$out" || fail "landscape was not taken"
    grep -qE '^  copies +3$' "$out" || fail "three copies were not taken"
    grep -qE '^settings: version [0-9]+, model code [0-9]+' "$out" || fail "no main settings"
    [ "$(stat -c %s "$root/land.dm")" = 1236 ] || fail "the kept devmode is not 1236 bytes"
    run 0 "${z[@]}" devmode --in "$root/land.dm"
    grep -qE '^  orientation +2 \(landscape\)$' "$out" || fail "the kept devmode lost its orientation"
    run 0 "${z[@]}" devmode --convert --in "$root/land.dm"
    has "$out" "conversion: 220-byte devmode to the current form"
    run 0 "${z[@]}" devmode --convert
    has "$out" "conversion: the driver's default devmode"
    has "$out" "size: 220 + 1016 bytes"
    # Bad input: a cut file, a size no form has, an unknown field; a failed
    # run leaves an existing output file as it was.
    head -c 100 "$root/land.dm" >"$root/short.dm"
    run 1 "${z[@]}" devmode --in "$root/short.dm" -o "$root/land.dm"
    has "$err" "is cut short"
    [ "$(stat -c %s "$root/land.dm")" = 1236 ] || fail "a failed run changed the output file"
    printf '%*s' 1116 '' | tr ' ' '\0' >"$root/odd.dm"
    printf '\x64\x00\xf8\x03' | dd of="$root/odd.dm" bs=1 seek=68 conv=notrunc 2>/dev/null
    run 1 "${z[@]}" devmode --in "$root/odd.dm"
    has "$err" "the printer refused the devmode (answer -1, error 87 (a parameter is not valid))"
    run 2 "${z[@]}" devmode --set bogus=1
    has "$err" 'unknown field "bogus"'
    run 2 "${z[@]}" devmode --set copies
    has "$err" "--set takes FIELD=VALUE"
    # Values by the model's names, in and out; a name it lacks lists those
    # it has.
    run 0 "${z[@]}" devmode --set papersize=A3 --set defaultsource=tray2
    grep -qE '^  papersize +8 \(a3\)$' "$out" || fail "papersize=A3 was not taken by name"
    grep -qE '^  defaultsource +3 \(tray2\)' "$out" || fail "defaultsource=tray2 was not taken by name"
    run 1 "${z[@]}" devmode --set papersize=nosuch
    has "$err" "the value of papersize is not a number (-32768 to 32767) or a name it takes (LETTER "
    ;;
  pjl_errors)
    run 0 "${z[@]}" setup
    # Usage errors touch nothing; options are never taken as names.
    run 2 "${z[@]}" pjl
    has "$err" "pjl needs at least one command"
    run 2 "${z[@]}" pjl frobnicate
    has "$err" 'unknown pjl command "frobnicate"'
    run 2 "${z[@]}" pjl --frobnicate change
    has "$err" "zema: pjl: unknown option --frobnicate"
    has "$err" "usage: zema [--root DIR] pjl"
    run 2 "${z[@]}" pjl values --available
    has "$err" "values needs a variable name, not the option --available"
    run 2 "${z[@]}" pjl base
    has "$err" "base needs a file"
    run 2 "${z[@]}" pjl --printer
    has "$err" "--printer needs a value"
    # After `--` a word that starts with '-' is a name.
    run 0 "${z[@]}" pjl -- values -DASH
    has "$out" "values -DASH: (none)"
    # A printer that is not there, a base file that is not there.
    run 1 "${z[@]}" pjl --printer Nobody change
    has "$err" 'zema pjl: printer "Nobody": no such printer'
    run 1 "${z[@]}" pjl base "$root/missing.pjl"
    has "$err" "zema pjl: cannot read $root/missing.pjl: No such file or directory"
    # The library's refusals are printed and end in exit code 1, after
    # every call ran.
    printf '@PJL SET APLPAGESIZE = A4\n' >"$root/short.pjl"
    run 1 "${z[@]}" pjl base "$root/short.pjl" values DUPLEX
    has "$out" "base $root/short.pjl: -2 (refused: no text, or not every required line)"
    has "$out" "  the base lacks @PJL SET APLPAGELAYOUT, @PJL SET PAPER and @PJL SET TRAY"
    has "$out" "values DUPLEX: ON OFF"
    printf '@PJL SET COPIES=2\n' >"$root/bad.pjl"
    run 1 "${z[@]}" pjl base "$root/bad.pjl"
    has "$out" "base $root/bad.pjl: -1 (error)"
    run 1 "${z[@]}" pjl update '@PJL SET TRAY=MULTI'
    has "$out" "update @PJL SET TRAY=MULTI: -1 (error)"
    # A line far over a token's field is refused, not read past.
    run 1 "${z[@]}" pjl update "@PJL SET TRAY = $(printf '%0300d' 0)"
    has "$out" ": -1 (error)"
    ;;
  concurrent_add_and_list)
    # Listing while another process adds printers: the list grows between
    # the two calls of the enumeration, which must be asked again. Sixteen
    # adds give the lists beside them dozens of chances to fall between the
    # calls, at a cost a 2-core run bears under the sanitizers.
    run 0 "${z[@]}" setup
    (
      for n in $(seq 1 16); do "$zema" "${z[@]}" printer add "Busy $n" >/dev/null 2>&1 || exit 1; done
    ) &
    adder=$!
    lists=0
    while kill -0 "$adder" 2>/dev/null; do
      run 0 "${z[@]}" printer list
      lists=$((lists + 1))
    done
    wait "$adder" || fail "adding printers failed"
    run 0 "${z[@]}" printer list
    [ "$(grep -c '^Busy ' "$out")" -eq 16 ] || fail "not every printer was added"
    [ "$lists" -gt 0 ] || fail "no list ran while printers were added"
    ;;
  demo)
    # The demo names its root once and removes it unless asked to keep it.
    demo=$(dirname "$0")/../../../scripts/demo.sh
    mkdir "$root/tmp"
    TMPDIR=$root/tmp ZEMA_DEMO_BIN=$(dirname "$zema") bash "$demo" >"$out" 2>"$err" || fail "the demo failed"
    [ "$(grep -c "$root/tmp/zema-demo-" "$out")" -eq 1 ] || fail "the demo did not name its root once"
    has "$out" "root: $root/tmp/zema-demo-"
    has "$out" "1 page display list(s), 0 problem(s)"
    has "$out" "(the root folder is removed; ZEMA_DEMO_KEEP=1 keeps it)"
    [ -z "$(ls -A "$root/tmp")" ] || fail "the demo left $(ls -A "$root/tmp")"
    TMPDIR=$root/tmp ZEMA_DEMO_KEEP=1 ZEMA_DEMO_BIN=$(dirname "$zema") bash "$demo" >"$out" 2>"$err" ||
      fail "the kept demo failed"
    has "$out" "(the root folder is kept)"
    kept=$(ls -d "$root"/tmp/zema-demo-*)
    [ -f "$kept/test-page.prn" ] || fail "the kept root lacks the test page"
    ;;
  device_hard_disk)
    # The simulated printer behind the device query: before it is described
    # the query fails; a printer without the hard disk does not offer
    # sorting, and once `device set` installs the disk the driver's query
    # finds it and the capability answers offer sorting.
    run 0 "${z[@]}" setup
    run 1 "${z[@]}" device query
    has "$out" "query: failed"
    has "$err" "zema: device query: the printer has no simulated device yet"
    run 0 "${z[@]}" device set "model=$printer" trays=3,5 paper=23,58 options=1 version=V1
    has "$out" "$printer: options = 1"
    run 0 "${z[@]}" device show
    has "$out" "  trays = 3,5"
    run 0 "${z[@]}" device query
    has "$out" "query: answered"
    has "$out" "  hard disk    0"
    has "$out" "  sorting      not offered"
    run 0 "${z[@]}" device set options=1,3
    run 0 "${z[@]}" device query
    has "$out" "  hard disk    1"
    has "$out" "  sorting      offered"
    # A description for another model: the driver refuses the device.
    run 0 "${z[@]}" device set "model=OTHER MODEL"
    run 1 "${z[@]}" device query
    has "$out" "query: failed"
    has "$err" "the simulated device reports the model \"OTHER MODEL\", and the driver serves \"$printer\""
    # Bad settings change nothing.
    run 2 "${z[@]}" device set bogus=1
    has "$err" "unknown setting"
    run 2 "${z[@]}" device set trays=x
    has "$err" "trays takes numbers"
    run 0 "${z[@]}" device show
    has "$out" "  model = OTHER MODEL"
    has "$out" "  options = 1,3"
    ;;
  printer_add_killed)
    # A `printer add` killed part-way (a file-size limit of 4 KB ends it
    # with SIGXFSZ while the interface library writes the printer's data)
    # leaves a half-installed printer. The next command finishes the
    # install before anything is listed, and says so.
    run 0 "${z[@]}" setup
    (
      ulimit -f 4
      exec "$zema" "${z[@]}" printer add Half
    ) >"$out" 2>"$err"
    rc=$?
    [ "$rc" -gt 128 ] || fail "the add was not killed (exit $rc)"
    run 0 "${z[@]}" printer list
    has "$err" 'zema: the installation of the printer "Half" had not finished; it is finished now'
    has "$out" "Half"$'\t'"$printer"$'\tFILE:\tlocal\t-\tready'
    run 0 "${z[@]}" printer show Half
    empty "$err"
    want=$(grep -c . <("$zema" "${z[@]}" printer show "$printer" | grep '^  '))
    [ "$(grep -c '^  ' "$out")" -eq "$want" ] || fail "the finished printer lacks printer data"
    lacks "$out" "Device mode:     (none)"
    run 0 "${z[@]}" print --printer Half -o "$root/page.prn"
    dump_clean "$root/page.prn" 1
    ;;
  sheet_name_outside_code_page)
    # A printer name outside the machine's ANSI code page reaches the INI
    # files as it is: each file holds one section of it however often its
    # sheet is opened, and the files stop growing.
    run 0 "${z[@]}" setup
    name="😀 emoji"
    run 0 "${z[@]}" printer add "$name"
    for i in 1 2 3; do
      run 0 "${z[@]}" sheet --printer "$name" --set Paper:dmPaperSize=A3
      if [ "$i" = 2 ]; then sizes=$(find "$root/drives" -name '*.ini' -exec stat -c '%n %s' {} + | sort); fi
    done
    [ "$sizes" = "$(find "$root/drives" -name '*.ini' -exec stat -c '%n %s' {} + | sort)" ] ||
      fail "the INI files grew with another open of the sheet"
    files=$(grep -rl "emoji" "$root/drives" --include='*.ini')
    [ -n "$files" ] || fail "no INI file names the printer"
    for f in $files; do
      [ "$(grep -c '^\[.*emoji\]' "$f")" -eq 1 ] || fail "$f does not hold one section of the printer"
      has "$f" "[$name]"
      lacks "$f" "[? emoji]"
    done
    # The built-in printer's sections in the same files still read.
    has "$root/drives/c/_zema/norvauser.ini" "[$printer]"
    run 0 "${z[@]}" sheet --list
    has "$out" 'page 1002 "Paper" IDD_BASIC'
    ;;
  sheet_list)
    # The sheet's pages, settings and values, listed as a user would look
    # them up; --set takes those names as well as ids.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" sheet --list
    has "$out" 'page 1002 "Paper" IDD_BASIC'
    has "$out" "  2017 dmPaperSize: list = "
    grep -qE '^   [ *]9 "A4"$' "$out" || fail "the paper list lacks A4 with its id"
    grep -qE '^  2027 dmOrientation: radio button "Landscape" = 0$' "$out" || fail "no landscape button"
    grep -qE '^  2301 zdmFuncSelectDuplex: check box ' "$out" || fail "no duplex check box"
    lacks "$out" "document sheet:"
    run 0 "${z[@]}" sheet --set Paper:dmPaperSize=A3 --set IDD_BASIC:dmOrientation=Landscape
    has "$out" "document settings: papersize 9 -> 8"
    has "$out" "document settings: orientation 1 -> 2"
    run 1 "${z[@]}" sheet --set Paper:nosuch=1
    has "$err" 'page 1002 has no setting "nosuch" that takes "1" (`zema sheet --list` lists them)'
    run 1 "${z[@]}" sheet --set Nopage:dmPaperSize=A4
    has "$err" 'the sheet has no page "Nopage"'
    run 2 "${z[@]}" sheet --set :2017=8
    has "$err" "--set takes PAGE:CONTROL=VALUE"
    # The presets page as a user sees it: the list is there and every
    # button has its text; OK with nothing changed changes nothing.
    run 0 "${z[@]}" sheet --list
    grep -qE '^  2001 zdmPresetNo: list = ' "$out" || fail "the preset list is hidden"
    has "$out" '  2002 -: button "Edit the list..."'
    has "$out" '  2003 -: button "Change..."'
    run 0 "${z[@]}" sheet --page 1001
    has "$out" "document settings: unchanged"
    # The utility tab has no controls, and is selected and pictured all the
    # same; the custom size is a dialog of its own, whose buttons a step
    # presses and which is pictured.
    run 0 "${z[@]}" sheet --page 4023 --cancel --png "$root/pictures"
    [ -s "$root/pictures/page-4023.png" ] || fail "no picture of the utility tab"
    run 0 "${z[@]}" sheet --set 1002:2017=256 --click 1017:1 --png "$root/pictures"
    has "$out" "document settings: papersize 9 -> 256"
    [ -s "$root/pictures/page-1017.png" ] || fail "no picture of the custom size dialog"
    ;;
  sheet_presets)
    # Presets kept as a user keeps them, through the sheets: stored from the
    # change button's edit sheet under a name typed into the store dialog
    # (after the five the model ships), listed and picked by the next
    # process, moved, renamed and deleted on the maintenance page; a
    # read-only preset is not written over.
    run 0 "${z[@]}" setup
    store() { echo "--click 1001:2003 --click 1003:11111 --set 1032:2452=$1 --click 1032:1"; }
    run 0 "${z[@]}" sheet $(store Everyday)
    has "$out" 'preset 5 "Everyday" C:\_zema\user0000.zst'
    # Two processes store at once: neither loses its preset to the other.
    "$zema" "${z[@]}" sheet $(store Weekly) >"$root/a.out" 2>&1 &
    "$zema" "${z[@]}" sheet $(store Monthly) >"$root/b.out" 2>&1 &
    wait
    grep -qE 'Sanitizer|runtime error' "$root/a.out" "$root/b.out" && fail "a parallel store reported a finding"
    run 0 "${z[@]}" sheet --set Paper:dmPaperSize=A3 $(store Draft) --png "$root/pictures"
    has "$out" 'preset 8 "Draft" C:\_zema\user0003.zst'
    for name in Weekly Monthly; do
      grep -qE "^  preset [67] \"$name\" C:._zema.user000[12]\.zst$" "$out" || fail "$name was lost"
    done
    weekly=$root/drives/c/_zema/$(sed -nE 's/^  preset [0-9]+ "Weekly" C:._zema.(user[0-9]+\.zst)$/\1/p' "$out")
    [ -s "$root/pictures/page-1032.png" ] || fail "no picture of the store dialog"
    # The next process shows it in the tabs' preset combo; picking it brings
    # its settings into the document's devmode.
    run 0 "${z[@]}" sheet --list
    grep -qE '^    127 "Draft"$' "$out" || fail "the paper page's preset combo does not list Draft"
    run 0 "${z[@]}" sheet --set Paper:2036=Draft
    has "$out" "document settings: papersize 9 -> 8"
    # Maintenance: Draft moves up, is renamed (the name is written when the
    # edit loses the focus to OK) and, after a confirmation, deleted; the
    # first preset cannot be moved.
    run 0 "${z[@]}" sheet --click 1001:2002 --set 1007:2139=127 --click 1007:2143 --set 1007:2139=126 \
      --set 1007:2145=Final --click 1007:1
    has "$out" 'preset 7 "Final" C:\_zema\user0003.zst'
    has "$out" "preset list: 9 preset(s):"
    run 1 "${z[@]}" sheet --click 1001:2002 --set 1007:2139=119 --click 1007:2143
    has "$err" "control 2143 of page 1007 cannot be pressed"
    lacks "$out" "preset list:"
    run 0 "${z[@]}" sheet --click 1001:2002 --set 1007:2139=126 --click 1007:2140 --answer ok --click 1007:1
    has "$out" 'message box "Do you want to delete it?": ok'
    has "$out" "preset list: 8 preset(s):"
    lacks "$out" '"Final"'
    # A read-only preset: storing under its name is refused with its message
    # and neither the list nor the file changes; so is the first preset's
    # (the model's "Standard").
    sed -i 's/^\[NORVA MODELA ZEMA\]\r$/&\nReadonly=1\r/' "$weekly"
    grep -q '^Readonly=1' "$weekly" || fail "the preset file was not made read-only"
    cp "$weekly" "$root/kept.zst"
    for name in Weekly Standard; do
      run 1 "${z[@]}" sheet --set Paper:dmPaperSize=A5 $(store $name) --answer ok
      has "$out" 'message box "The settings conflict. Change them?": ok'
      has "$err" 'the dialog 1032 "Store preset" was left open'
      lacks "$out" "preset list:"
    done
    cmp -s "$weekly" "$root/kept.zst" || fail "the read-only preset file was written"
    run 2 "${z[@]}" sheet --answer maybe
    has "$err" "--answer takes yes, no, ok or cancel"
    run 1 "${z[@]}" sheet --answer yes
    has "$err" "1 --answer(s) left: no message box asked for them"
    ;;
  sheet_settings_file)
    # Settings saved to a file through the settings-file dialog and loaded
    # in another printer's sheet; a cancelled dialog changes nothing; the
    # preset list's menu opens the maintenance page.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add Second
    run 0 "${z[@]}" sheet --set Paper:dmPaperSize=A5 --click 1001:2005 --file mine --png "$root/pictures"
    has "$out" 'file dialog "Open or save settings": mine (button 1)'
    [ -s "$root/drives/c/mine.zst" ] || fail "the settings file was not saved"
    [ -s "$root/pictures/file-dialog-1.png" ] || fail "no picture of the file dialog"
    run 0 "${z[@]}" sheet --printer Second --click 1001:2005 --file-load mine
    has "$out" "document settings: papersize 9 -> 11"
    run 0 "${z[@]}" sheet --printer Second --click 1001:2005 --file-cancel
    has "$out" 'file dialog "Open or save settings": cancel'
    has "$out" "document settings: unchanged"
    run 1 "${z[@]}" sheet --click 1001:2005
    has "$err" 'the file dialog "Open or save settings" opened and no --file answers it'
    run 1 "${z[@]}" sheet --file-load nothing.zst
    has "$err" "1 --file answer(s) left"
    # A store makes the list non-empty; its right-button menu's "Edit the
    # list..." opens the maintenance page.
    run 0 "${z[@]}" sheet --click 1001:2003 --click 1003:11111 --set 1032:2452=Mine --click 1032:1
    run 0 "${z[@]}" sheet --menu 1001:2001=20003 --set 1007:2145=Ours --click 1007:2
    has "$out" "menu of control 2001: 20003"
    lacks "$out" "preset list:"
    run 1 "${z[@]}" sheet --menu 1001:2034=20003
    has "$err" "control 2034 of page 1001 showed no menu"
    # The folder of created files, chosen on the device sheet: OK with no
    # name keeps the folder shown (the default, stored as "").
    run 0 "${z[@]}" sheet --device --click 4019:2886 --file ''
    has "$out" 'file dialog "Folder for created files": (no name) (button 1)'
    has "$out" "printer data: SpoolDirectory added"
    ;;
  sheet_chapters)
    # Chapters as a user keeps them: typed into the chapter dialog (opened
    # from the finishing page's covers and chapters dialog) on a tray of
    # their own, switched on, and printed: the job header carries a line for
    # each. A malformed text is refused with its message and adds nothing;
    # the dialog's Cancel gives back a list it emptied.
    run 0 "${z[@]}" setup
    chapters="--click 1004:2308 --click 1042:2727"
    run 0 "${z[@]}" sheet $chapters --set 1044:2771=17004 --set 1044:2776=5,1-3 --click 1044:2792 \
      --set 1044:2776=1--3 --click 1044:2792 --answer ok --click 1044:1 --set 1042:2726=1 --click 1042:1 \
      -o "$root/chapters.dm" --png "$root/pictures"
    has "$out" 'message box "Type pages from 1 to 30000, separated by commas, and ranges as 1-3.": ok'
    has "$out" "document settings: 1 bytes of the driver's settings changed"
    [ -s "$root/pictures/page-1044.png" ] || fail "no picture of the chapter dialog"
    run 0 "${z[@]}" print --devmode "$root/chapters.dm" -o "$root/chapters.prn"
    run 0 dump "$root/chapters.prn"
    has "$out" "@PJL SET CHAPTER=ON"
    has "$out" "@PJL SET CHAPTERPRINTTRAY1 = MANUALFEED"
    for line in "NUMBER1 = 1" "NUMBER2 = 2" "NUMBER3 = 3" "NUMBER4 = 5" "TRAY4 = CHAPTERPRINTTRAY1"; do
      has "$out" "@PJL SET CHAPTERPAGE$line "
    done
    lacks "$out" "CHAPTERPAGENUMBER5"
    # Delete all, then Cancel: the next job still has the four chapters.
    run 0 "${z[@]}" sheet $chapters --click 1044:2803 --answer ok --click 1044:2 --set 1042:2726=1 --click 1042:1 \
      -o "$root/kept.dm"
    has "$out" 'message box "Delete every chapter of the list?": ok'
    run 0 "${z[@]}" print --devmode "$root/kept.dm" -o "$root/kept.prn"
    run 0 dump "$root/kept.prn"
    has "$out" "@PJL SET CHAPTERPAGENUMBER4 = 5 "
    # Switching chapters on while the document takes its paper from the
    # chapters' tray tells the user so, and goes on.
    run 0 "${z[@]}" sheet --set Paper:dmDefaultSource=17004 --click 1004:2308 --set 1042:2726=1 --answer ok \
      --click 1042:1
    has "$out" 'message box "A chapter uses the paper source of the document.": ok'
    # Without chapters switched on the job has no chapter lines; and a
    # sheet that was not closed with OK writes no settings file.
    run 0 "${z[@]}" print -o "$root/plain.prn"
    run 0 dump "$root/plain.prn"
    lacks "$out" "CHAPTERPAGENUMBER"
    run 1 "${z[@]}" sheet --cancel -o "$root/none.dm"
    has "$err" "none.dm is not written: no document sheet was closed with OK"
    [ ! -e "$root/none.dm" ] || fail "a cancelled sheet wrote its settings"
    ;;
  sheet_lock)
    # The administrator locks the paper source in the device sheet (the
    # installed-options page's limitation dialog): another user's sheet
    # offers only the locked source, a preset stored before on another tray
    # brings the locked one, a settings file on another tray is refused with
    # the lock's message, and a job asking for another tray is printed from
    # the locked one. Unlocked, all of it is the user's again.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" sheet --set Paper:dmDefaultSource=17003 --click 1001:2003 --click 1003:11111 \
      --set 1032:2452=Second --click 1032:1
    run 0 "${z[@]}" sheet --set Paper:dmDefaultSource=17003 --click 1001:2005 --file-save mine
    run 0 "${z[@]}" devmode --set defaultsource=3 -o "$root/tray2.dm"
    lock() {
      run 0 "${z[@]}" sheet --device --click 1011:2617 --set 4031:3141=$1 --click 4031:1 --answer ok
      has "$out" 'message box "The locks apply to every user of this printer and are written into its presets and quality sets. Apply them?": ok'
      has "$out" "printer data: zdmLock000InfoBit changed"
    }
    lock 1
    run 1 "${z[@]}" --user bob sheet --set Paper:dmDefaultSource=17003
    has "$err" 'control 2007 of page 1002 did not take "17003"'
    run 0 "${z[@]}" --user bob sheet --list
    sed -n '/^  2007 dmDefaultSource/,/^  2064/p' "$out" >"$root/sources"
    has "$root/sources" '   *17005 "Auto select"'
    lacks "$root/sources" '"Tray 2"'
    run 0 "${z[@]}" --user bob sheet --set Paper:2036=Second
    lacks "$out" "defaultsource"
    has "$root/drives/c/_zema/user0000.zst" "dmDefaultSourceLock=3"
    run 0 "${z[@]}" --user bob sheet --click 1001:2005 --file-load mine --answer ok
    has "$out" 'message box "The file C:\mine.zst breaks a setting the administrator locked.": ok'
    lacks "$out" "defaultsource"
    run 0 "${z[@]}" --user bob print --devmode "$root/tray2.dm" -o "$root/tray2.prn"
    run 0 dump "$root/tray2.prn"
    has "$out" "@PJL SET MEDIASOURCE=AUTO"
    lock 0
    run 0 "${z[@]}" --user bob sheet --set Paper:dmDefaultSource=17003
    has "$out" "document settings: defaultsource 7 -> 3"
    run 0 "${z[@]}" --user bob sheet --set Paper:2036=Second
    has "$out" "document settings: defaultsource 7 -> 3"
    lacks "$root/drives/c/_zema/user0000.zst" "dmDefaultSourceLock"
      ;;
  sheet_locked_print)
    # A locked print as a user sets it: the job type, user ID and job
    # password on the job-type dialog of the paper page, the password
    # confirmed (a mismatch first: its warning empties the password), the
    # values handed to the job-control service at OK and pulled from it by
    # the print, whose job header carries them. The password is kept by the
    # service and sent in the job, and shows nowhere else: not in the
    # devmode kept, a message, a file of the machine or a printer's data.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" device set "model=$printer" trays=3,5 paper=23,58 options=1,3 version=V1
    run 0 "${z[@]}" device query
    has "$out" "  hard disk    1"
    system32=$root/drives/c/WINDOWS/system32
    cp "$(dirname "$zema")/../lib/libnorvajc.so" "$system32/libnorvajc.so"
    echo "keep = 1" >"$system32/libnorvajc.so.script"
    # A normal print's header names no job type.
    run 0 "${z[@]}" print -o "$root/plain.prn"
    run 0 dump "$root/plain.prn"
    lacks "$out" "JOBTYPE"
    # Sign-in from the job-type dialog with user authentication on: the
    # password is confirmed (page 4020), and the user name and password go
    # to the service at the dialog's OK, before the sheet's.
    run 0 "${z[@]}" sheet --click 1002:2110 --set 1019:zdmPrnFuncAuthenticationMode=1 --click 1019:2111 \
      --set 4022:3003=bob --set 4022:3006=Sg9876 --click 4022:1 --set 4020:2996=Sg9876 --click 4020:1 --click 1019:1 \
      --png "$root/pictures"
    cat "$out" "$err" >"$root/said.txt"
    [ -s "$root/pictures/page-4022.png" ] || fail "no picture of the sign-in dialog"
    sed -n '/SetValue kind=9 format=1 size=258 value="bob"/,$p' "$system32/libnorvajc.so.log" >"$root/signin.log"
    has "$root/signin.log" 'SetValue kind=10 format=1 size=386 value="Sg9876" result=0'
    secret=Pw5678
    steps=(--click 1002:2110 --set "1019:zdmPrnMethod=Locked print" --set 1019:2241=alice42
           --set 1019:2245=$secret --click 1019:1 --set 4005:2527=Pw5679 --click 4005:1 --answer ok
           --set 1019:2245=$secret --click 1019:1 --set 4005:2527=$secret --click 4005:1)
    run 0 "${z[@]}" sheet "${steps[@]}" -o "$root/locked.dm" --png "$root/pictures"
    has "$out" 'message box "The confirmation does not match the password. Type the password again.": ok'
    cat "$out" "$err" >>"$root/said.txt"
    [ -s "$root/pictures/page-1019.png" ] || fail "no picture of the job-type dialog"
    [ -s "$root/pictures/page-4005.png" ] || fail "no picture of the confirmation dialog"
    # The service got the values once each, the mismatched one never.
    jclog=$system32/libnorvajc.so.log
    [ "$(grep -c 'SetValue kind=3 format=1 size=18 value="Pw5678" result=0' "$jclog")" = 1 ] ||
      fail "the job password did not reach the service once"
    has "$jclog" 'SetValue kind=4 format=1 size=18 value="alice42" result=0'
    lacks "$jclog" "Pw5679"
    run 0 "${z[@]}" print --devmode "$root/locked.dm" -o "$root/locked.prn"
    cat "$out" "$err" >>"$root/said.txt"
    lacks "$root/said.txt" "$secret"
    lacks "$root/said.txt" Sg9876
    lacks "$root/locked.dm" "$secret"
    leaked=$(grep -rla -e "$secret" -e Pw5679 -e Sg9876 "$root" | grep -v -e "^$root/signin.log$" |
      grep -v -e "^$root/locked.prn$" -e "^$jclog$" -e "^$root/said.txt$" -e "^$out$" -e "^$err$")
    [ -z "$leaked" ] || fail "the password shows in: $leaked"
    run 0 dump "$root/locked.prn"
    has "$out" "@PJL SET JOBTYPE=LOCKED"
    has "$out" '@PJL SET USERID="alice42"'
    has "$out" '@PJL SET JOBPASSWORD="Pw5678"'
    ;;
  sheet_installed_options)
    # The device sheet's option page as an administrator uses it: the duplex
    # unit and two paper feed units switched on in the option list, tray 2
    # picked in the tray list, its paper set to A5 and the tray locked, a
    # finisher's box checked, and a TrueType face given another printer font
    # in the fonts dialog. The capability answers then offer duplex and the
    # trays' papers, and the finishing page offers stapling.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" caps
    has "$out" "duplex: no"
    run 0 "${z[@]}" sheet --list
    has "$out" '2303 zdmFuncSelectStaple: check box (hidden) "Staple" = 0'
    run 0 "${z[@]}" sheet --device --set 1011:2164=146 --click 1011:2164 --set 1011:2164=144 --click 1011:2164 \
      --set 1011:2166=17003 --set 1011:2168=A5 --set 1011:2551=1 --set 1011:2605=1 \
      --click 1011:2387 --set 1009:2384=Times-Roman --click 1009:1 --png "$root/pictures"
    has "$out" "printer data: Duplex changed"
    has "$out" "printer data: Tray2Paper changed"
    has "$out" "printer data: Tray2Lock changed"
    has "$out" "printer data: Tray3Field changed"
    grep -qE '^printer data: (DevFontTable|TTFontTable)[0-9]+ (changed|added)$' "$out" ||
      fail "the font substitution was not stored"
    [ -s "$root/pictures/page-1011.png" ] || fail "no picture of the option page"
    [ -s "$root/pictures/page-1009.png" ] || fail "no picture of the fonts dialog"
    run 0 "${z[@]}" caps
    has "$out" "duplex: yes"
    grep -qE '^media ready: [1-9]' "$out" || fail "no paper of the trays is ready"
    has "$out" "  A5"
    run 0 "${z[@]}" sheet --list
    has "$out" '2303 zdmFuncSelectStaple: check box "Staple" = 0'
    run 0 "${z[@]}" sheet --set 1004:2303=1 -o "$root/staple.dm"
    has "$out" "document sheet: OK"
    ;;
  sheet_custom_size)
    # A custom size typed in the custom-size dialog (opened by choosing the
    # custom paper) reaches the printer: the job header carries its width
    # and length in decipoints (1/720 inch) after the custom paper. The
    # dialog shows the document size's width and length; the display unit
    # here is inches, so the edits shown are those labelled in inches (the
    # ones labelled in millimetres are hidden). 8.50 x 14.00 in is 6120 x 10080 decipoints; the
    # devmode takes the size in tenths of a millimetre. The size input edits
    # the document size, so the size is typed in inches: these two fields
    # keep no inch copy, and the devmode takes the size from the dots.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" sheet --set Paper:dmPaperSize=256 --set 1017:3119=8.50 \
      --set 1017:3124=14.00 --click 1017:1 -o "$root/custom.dm"
    has "$out" "document settings: papersize 9 -> 256"
    has "$out" "document settings: paperwidth 2100 -> 2159"
    has "$out" "document settings: paperlength 2970 -> 3556"
    # The same size typed in inches on the size input page (its inch edits
    # keep the inch copy), and in its millimetre edits after the unit dialog
    # switched the unit: the devmode gets the same size each time.
    run 0 "${z[@]}" sheet --set Paper:dmPaperSize=256 --click 1017:3104 \
      --set 1041:2683=14.00 --set 1041:2690=8.50 --click 1041:1 --click 1017:1 -o "$root/input.dm"
    has "$out" "document settings: paperwidth 2100 -> 2159"
    has "$out" "document settings: paperlength 2970 -> 3556"
    run 0 "${z[@]}" sheet --set Paper:dmPaperSize=256 --click 1017:3105 --click 1013:3036 \
      --click 1013:1 --click 1017:3104 --set 1041:2682=355.6 --set 1041:2689=215.9 --click 1041:1 \
      --click 1017:1 -o "$root/mm.dm"
    has "$out" "document settings: paperwidth 2100 -> 2159"
    has "$out" "document settings: paperlength 2970 -> 3556"
    run 0 "${z[@]}" print --devmode "$root/custom.dm" -o "$root/custom.prn"
    run 0 dump "$root/custom.prn"
    has "$out" "@PJL SET PAPER=CUSTOM"
    has "$out" "@PJL SET PAPERWIDTH=6120"
    has "$out" "@PJL SET PAPERLENGTH=10080"
    # A standard paper carries no custom size lines.
    run 0 "${z[@]}" print -o "$root/a4.prn"
    run 0 dump "$root/a4.prn"
    has "$out" "@PJL SET PAPER=A4"
    lacks "$out" "PAPERWIDTH"
    lacks "$out" "PAPERLENGTH"
    ;;
  sheet_stamp_colour)
    # A text stamp made in the stamp dialog (opened by the layout page's new
    # text stamp button) with a font, an angle and a density, and switched
    # on: the job header carries its lines, and the PJL-line interface lists
    # it among the stored text stamps. The paper page's orientation preview,
    # shown last, has the stamp over it: its picture differs from the one of
    # the same steps without a stamp.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" sheet --set Paper:dmOrientation=Portrait --cancel --png "$root/plain"
    run 0 "${z[@]}" sheet --click 1003:2091 --set 1022:wdmWmCharName=Draft --set 1022:wdmWmChar=DRAFT \
      --set "1022:2314=DejaVu Serif" --set 1022:wdmWmAngle=45 --set 1022:wdmWmDensity=30 --click 1022:1 \
      --set 1003:2088=1 --set Paper:dmOrientation=Portrait -o "$root/stamp.dm" --png "$root/pictures"
    [ -s "$root/pictures/page-1022.png" ] || fail "no picture of the stamp dialog"
    [ -s "$root/pictures/page-1002.png" ] || fail "no picture of the paper page"
    cmp -s "$root/plain/page-1002.png" "$root/pictures/page-1002.png" && fail "the paper page's preview shows no stamp"
    run 0 "${z[@]}" print --devmode "$root/stamp.dm" -o "$root/stamp.prn"
    run 0 dump "$root/stamp.prn"
    for line in 'WMKCHAR="DRAFT"' "WMKANGLE=45" "WMKDENSITY=30" 'WMKFONT="DejaVu Serif"'; do
      has "$out" "@PJL SET $line"
    done
    run 0 "${z[@]}" pjl watermarks
    # The four text stamps the driver ships, then the one made here (the
    # shipped "Draft" says DRAFT too, but in another density and face).
    has "$out" "watermarks text: 5 stamp(s)"
    made=$(sed -n '/^ stamp 5:/,/^ stamp 6:/p' "$out")
    case "$made" in *'WMKCHAR="DRAFT"'*'WMKDENSITY=30'*) ;; *) fail "stamp 5 is not the one made here" ;; esac
    has "$out" "watermarks image: 0 stamp(s)"
    # With the stamp function off the job has no stamp lines.
    run 0 "${z[@]}" print -o "$root/plain.prn"
    run 0 dump "$root/plain.prn"
    lacks "$out" "WMKCHAR"
    # A picture stamp (the layout page's new picture stamp button): a file
    # that is no picture is refused at OK, the one chosen through the
    # picture dialog is taken; the dialog's preview and the paper page's
    # show it, the job header carries its picture lines, and the PJL-line
    # interface lists it among the stored picture stamps.
    mkdir -p "$root/drives/c/pictures"
    cp "$fixtures/../stamps/logo_8x4.bmp" "$root/drives/c/pictures/logo.bmp"
    cp "$fixtures/../stamps/logo_core_header.bmp" "$root/drives/c/pictures/old.bmp"
    run 0 "${z[@]}" sheet --click 1003:2092 --set 1023:2339=Logo --set '1023:2341=C:\pictures\old.bmp' \
      --click 1023:1 --answer ok --click 1023:2342 --file 'C:\pictures\logo.bmp' --set 1023:2344=250 \
      --click 1023:1 --set 1003:2088=1 --set Paper:dmOrientation=Portrait -o "$root/picture.dm" \
      --png "$root/picture"
    has "$out" 'message box "The file cannot be used.": ok'
    [ -s "$root/picture/page-1023.png" ] || fail "no picture of the picture stamp dialog"
    cmp -s "$root/plain/page-1002.png" "$root/picture/page-1002.png" && fail "the paper page's preview shows no picture stamp"
    run 0 "${z[@]}" print --devmode "$root/picture.dm" -o "$root/picture.prn"
    run 0 dump "$root/picture.prn"
    has "$out" '@PJL SET WMKIMAGE="C:\pictures\logo.bmp"'
    has "$out" "@PJL SET WMKSCALE=250"
    lacks "$out" "WMKCHAR"
    run 0 "${z[@]}" pjl watermarks
    has "$out" "watermarks image: 1 stamp(s)"
    has "$out" "watermarks text: 5 stamp(s)"
    # A colour profile added through the add dialog's browse (from the
    # quality tab's colour dialog and its colour-matching dialog): another
    # maker's file is refused, the printer profile is taken into the list.
    mkdir -p "$root/drives/c/profiles"
    cp "$fixtures/../colour/printer_profile.ncm" "$root/drives/c/profiles/office.ncm"
    cp "$fixtures/../colour/other_maker.ncm" "$root/drives/c/profiles/other.ncm"
    run 0 "${z[@]}" sheet --click 1006:2504 --click 1036:2631 --click 4010:2638 --set 4011:2823=Office \
      --click 4011:2826 --file 'C:\profiles\other.ncm' --answer ok --file 'C:\profiles\office.ncm' \
      --click 4011:1 --click 4010:1 --click 1036:1
    has "$out" 'message box "The file is not a colour profile for this printer.": ok'
    grep -rqs 'zdmColorMatchingMode=Office' "$root/drives/c" || fail "the profile is not in the list"
    grep -rqs 'wdmColorProfilePath=C:\\profiles\\office.ncm' "$root/drives/c" || fail "the profile's file is not kept"
    ;;
  sheet_colour_quality)
    # Two printer profiles added through the colour-matching dialog, the
    # second picked in its profile combo: the settings OK gave name its
    # entry (item 133 at devmode byte 561 holds 200 + 1), and the dialog
    # opened again shows it. Quality sets stored from the quality tab: two
    # new ones after the four the model ships, then one stored over;
    # picking a set loads its settings.
    run 0 "${z[@]}" setup
    mkdir -p "$root/drives/c/profiles"
    cp "$fixtures/../colour/printer_profile.ncm" "$root/drives/c/profiles/office.ncm"
    cp "$fixtures/../colour/printer_profile.ncm" "$root/drives/c/profiles/posters.ncm"
    run 0 "${z[@]}" sheet --click 1006:2504 --click 1036:2631 \
      --click 4010:2638 --set 4011:2823=Office --click 4011:2826 --file 'C:\profiles\office.ncm' --click 4011:1 \
      --click 4010:2638 --set 4011:2823=Posters --click 4011:2826 --file 'C:\profiles\posters.ncm' --click 4011:1 \
      --set 4010:2256=Posters --click 4010:1 --click 1036:2631 --click 4010:2 --click 1036:1 \
      -o "$root/colour.dm" --png "$root/pictures"
    [ -s "$root/pictures/page-4010.png" ] || fail "no picture of the colour-matching dialog"
    [ "$(od -A n -t u1 -j 561 -N 1 "$root/colour.dm" | tr -d ' ')" = 201 ] || fail "the profile picked is not in the settings"
    ini=$root/drives/c/_zema/zemaprinter.ini
    run 0 "${z[@]}" sheet --set 1006:2501=300 --click 1006:2136 --set 1033:2455=Draft --click 1033:1 --png "$root/quality"
    [ -s "$root/quality/page-1033.png" ] || fail "no picture of the store dialog"
    run 0 "${z[@]}" sheet --click 1006:2136 --set 1033:2455=Fine --click 1033:1
    grep -q '^QualityCount=6' "$ini" || fail "two new quality sets are not in the list"
    grep -q '^QualityList4Name=Draft' "$ini" || fail "the first set is not named"
    grep -q '^QualityList5Name=Fine' "$ini" || fail "the second set is not named"
    # Stored over the first new set (its badge 6137 + 4 chosen): no third.
    run 0 "${z[@]}" sheet --set 1006:2501=1200 --click 1006:2136 --set 1033:2455=Sharp --set 1033:2457=6141 \
      --click 1033:1
    grep -q '^QualityCount=6' "$ini" || fail "storing over a set added one"
    grep -q '^QualityList4Name=Sharp' "$ini" || fail "the set stored over is not renamed"
    # Picked back (the second new set, then the first): its resolution
    # returns.
    run 0 "${z[@]}" sheet --set 1006:2134=5 --set 1006:2134=4 -o "$root/sharp.dm" --png "$root/quality"
    run 0 "${z[@]}" devmode --in "$root/sharp.dm"
    has "$out" "printquality   1200 (1200dpi)"
    ;;
  print_streams)
    run 0 "${z[@]}" setup
    # `-` is standard input for the page script, `-o -` standard output; the
    # report then goes to standard error.
    mkdir "$root/tmp"
    TMPDIR=$root/tmp "$zema" "${z[@]}" print -o - - <"$fixtures/lines.txt" >"$root/stdout.prn" 2>"$err"
    checked 0 $? print -o - -
    [ -z "$(ls -A "$root/tmp")" ] || fail "-o - left $(ls -A "$root/tmp")"
    has "$err" "printed 1 page(s)"
    has "$err" "to standard output"
    dump_clean "$root/stdout.prn" 1
    run 0 "${z[@]}" print -o "$root/file.prn" "$fixtures/lines.txt"
    normalised_dump <("$zema" dump "$root/file.prn") >"$root/a.dump"
    normalised_dump <("$zema" dump "$root/stdout.prn") >"$root/b.dump"
    cmp -s "$root/a.dump" "$root/b.dump" || fail "the stream on standard output differs from the file's"
    # A script without pages leaves an existing file as it is unless asked;
    # on standard input too.
    echo "old stream" >"$root/kept.prn"
    : >"$root/empty.txt"
    run 1 "${z[@]}" print -o "$root/kept.prn" "$root/empty.txt"
    has "$err" "the page script $root/empty.txt has no page; $root/kept.prn is kept (--allow-empty"
    "$zema" "${z[@]}" print -o "$root/kept.prn" - </dev/null >"$out" 2>"$err"
    checked 1 $? print -o kept.prn -
    has "$err" "the page script on standard input has no page"
    [ "$(cat "$root/kept.prn")" = "old stream" ] || fail "an empty script replaced the file"
    run 0 "${z[@]}" print --allow-empty -o "$root/kept.prn" "$root/empty.txt"
    has "$out" "printed 0 page(s)"
    [ "$(cat "$root/kept.prn")" != "old stream" ] || fail "--allow-empty did not print"
    # A new file may be made by a script without pages.
    run 0 "${z[@]}" print -o "$root/new.prn" "$root/empty.txt"
    ;;
  print_deleted_printer)
    # A built-in printer the user deleted is not added back behind their
    # back; on a machine left without printers it is set up again, and
    # the user is told.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" printer add Other
    run 0 "${z[@]}" printer delete "$printer"
    run 1 "${z[@]}" print -o "$root/page.prn"
    has "$err" "the built-in printer is not on this machine (it was deleted); \`zema setup\` adds it again"
    run 0 "${z[@]}" printer list
    ! grep -q "^$printer"$'\t' "$out" || fail "the deleted printer was added back"
    run 0 "${z[@]}" printer delete Other
    run 0 "${z[@]}" print -o "$root/page.prn"
    has "$err" "the machine had no printer: set up the built-in printer \"$printer\" again"
    dump_clean "$root/page.prn" 1
    ;;
  device_help_example)
    # Options alone describe a device without a model: the query says so.
    # The help's example describes a whole device, which the query finds.
    run 0 "${z[@]}" setup
    run 0 "${z[@]}" device set options=1,3
    run 1 "${z[@]}" device query
    has "$err" "the simulated device reports no model name"
    example=$("$zema" help device | sed -n 's/^Example: `zema device set \(.*\)` describes the$/\1/p')
    [ -n "$example" ] || fail "the device help has no example"
    eval "words=($example)"
    run 0 "${z[@]}" device set "${words[@]}"
    run 0 "${z[@]}" device query
    has "$out" "query: answered"
    has "$out" "  duplex unit  1"
    has "$out" "  hard disk    1"
    ;;
  ui_picture)
    # A dialog of a template file as a picture, with no machine: a PNG, the
    # same bytes from run to run, replaced only by a whole new picture.
    dlg=$ui_fixtures/fixture_dialog.dlg
    run 0 ui picture "$dlg" 100 "$root/a.png"
    has "$out" "picture: $root/a.png"
    [ "$(head -c 8 "$root/a.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
      fail "a.png does not start with the PNG signature"
    run 0 ui picture "$dlg" 100 "$root/b.png"
    cmp -s "$root/a.png" "$root/b.png" || fail "two pictures of the same dialog differ"
    run 0 ui picture "$dlg" 101 "$root/small.png"
    cmp -s "$root/a.png" "$root/small.png" && fail "the dialog id picked no other dialog"
    [ ! -e "$root/spooler" ] || fail "a picture made a machine"
    ls "$root" | grep -q '\.tmp$' && fail "a picture left a temporary file"
    # A faulty template names its line; nothing is written.
    printf 'DIALOG 7 0 0 50 50\n{\n  CONTROL 1 "BUTTON" "x" 0 0 10\n}\n' >"$root/bad.dlg"
    run 1 ui picture "$root/bad.dlg" 7 "$root/bad.png"
    has "$err" "zema: $root/bad.dlg: line 3:"
    [ ! -e "$root/bad.png" ] || fail "a faulty template left a picture"
    # The other failures leave the old picture whole.
    cp "$root/a.png" "$root/keep.png"
    run 1 ui picture "$dlg" 999 "$root/keep.png"
    has "$err" "cannot open the dialog 999 of $dlg: the file defines no such dialog"
    run 1 ui picture "$root/missing.dlg" 100 "$root/keep.png"
    has "$err" "cannot read the template file $root/missing.dlg"
    printf 'DIALOG 7 0 0 50 50\n{\n}\n\0DIALOG 8 0 0 5 5\n' >"$root/nul.dlg"
    run 1 ui picture "$root/nul.dlg" 7 "$root/keep.png"
    has "$err" "holds a NUL byte"
    printf 'DIALOG 7 0 0 50 50\n{\n  CONTROL 1 "NoSuchClass" "" 0 0 5 5\n}\n' >"$root/class.dlg"
    run 1 ui picture "$root/class.dlg" 7 "$root/keep.png"
    has "$err" "names a window class the window system does not have"
    run 1 ui picture "$dlg" 100 "$root/no-folder/x.png"
    has "$err" "cannot write the picture $root/no-folder/x.png"
    cmp -s "$root/a.png" "$root/keep.png" || fail "a failed picture changed the old one"
    # Usage: options are never names, ids are numbers, help is help.
    for words in "ui" "ui frobnicate" "ui picture" "ui picture $dlg 100" "ui picture --x $dlg 100 o.png" \
      "ui picture $dlg 0 o.png" "ui picture $dlg 65536 o.png" "ui picture $dlg 1x o.png" "ui picture $dlg -1 o.png"; do
      read -ra w <<<"$words"
      run 2 "${w[@]}"
      has "$err" "usage: zema ui picture"
    done
    has "$err" "unknown option -1"
    run 2 ui picture "$dlg" 1x o.png
    has "$err" 'the dialog id "1x" is not a number 1-65535'
    run 0 ui picture "$dlg" 100 -- "$root/--help"
    lacks "$out" "usage:"
    run 0 ui picture -- "$dlg" 100 "$root/-x.png"
    [ -s "$root/-x.png" ] || fail "a picture named after -- was not written"
    for words in "ui --help" "ui -h" "ui picture --help" "ui picture $dlg -h" "help ui picture"; do
      read -ra w <<<"$words"
      run 0 "${w[@]}"
      has "$out" "usage: zema ui picture"
    done
    [ ! -e "$root/o.png" ] && [ ! -e "o.png" ] || fail "a usage error wrote a picture"
    ;;
  *)
    echo "unknown case $name"
    exit 2
    ;;
esac
exit $failed
