#!/usr/bin/env bash
# The device sheet's OK reaches the printer's stores, where other processes
# read it: every step below is its own `zema` process on one machine. The
# finisher's output tray is offered by the document sheet only once the
# device sheet installed the finisher; a device sheet cancelled after a
# change leaves the stores as they were; taking the finisher out again
# takes the tray away again.
# Under the sanitizers a leak or an error report fails the case.
#
#   zema_sheet_store_case.sh ZEMA
set -u
zema=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/zema-store-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
out=$root/out
err=$root/err
failed=0
printer="NORVA MODELA ZEMA"
finisher=1011:2605        # the installed-options page's finisher check box
finisher_tray=1002:2066=3973  # the paper page's output tray: the finisher's tray

. "$(dirname "$0")/zema_run.sh"

# The stored installed option as the print system keeps it.
stored_mailbox() {
  "$zema" --root "$root/machine" printer show -- "$printer" 2>/dev/null | grep -E '^ *MailBox1 ' | awk '{print $4}'
}

# Nothing installed: the document sheet refuses the finisher's tray.
run 1 sheet --set "$finisher_tray"
grep -q 'did not take' "$err" || fail "the finisher's tray was offered without a finisher: $(cat "$out" "$err")"

# The device sheet installs the finisher and is accepted.
run 0 sheet --device --set "$finisher=1"
grep -q '^device sheet: accepted$' "$out" || fail "the device sheet was not accepted: $(cat "$out")"
grep -q '^printer data: MailBox1 changed$' "$out" || fail "the finisher was not stored: $(cat "$out")"
[ "$(stored_mailbox)" = "01" ] || fail "the print system does not hold the finisher: $(stored_mailbox)"

# Another process: its document sheet offers the tray, and OK keeps it.
run 0 sheet --set "$finisher_tray"
grep -q '^document sheet: OK$' "$out" || fail "the finisher's tray was refused after the install: $(cat "$out" "$err")"

# A device sheet that takes the finisher out and is cancelled stores nothing.
run 0 sheet --device --set "$finisher=0" --cancel
grep -q '^printer data:' "$out" && fail "a cancelled device sheet stored: $(cat "$out")"
[ "$(stored_mailbox)" = "01" ] || fail "a cancelled device sheet changed the stores: $(stored_mailbox)"
run 0 sheet --set "$finisher_tray"

# Taking it out with OK takes the tray away from the next process's sheet.
run 0 sheet --device --set "$finisher=0"
grep -q '^printer data: MailBox1 changed$' "$out" || fail "the finisher's removal was not stored: $(cat "$out")"
run 1 sheet --set "$finisher_tray"
grep -q 'did not take' "$err" || fail "the finisher's tray is still offered: $(cat "$out" "$err")"
exit $failed
