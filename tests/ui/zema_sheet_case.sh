#!/usr/bin/env bash
# `zema sheet` end to end: the document sheet opened through libzemaui with
# no display, the paper changed on the paper page and OK pressed (the new
# paper in the document's settings, a picture of each page shown); Cancel
# changes nothing; bad words are refused before any machine is touched.
# Under the sanitizers a leak or an error report fails the case.
#
#   zema_sheet_case.sh ZEMA
set -u
zema=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/zema-sheet-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
out=$root/out
err=$root/err
failed=0

. "$(dirname "$0")/zema_run.sh"

# A3 (value 8) and landscape on the paper page, then the finishing page;
# the pictures' folder does not exist yet and is made.
run 0 sheet --set 1002:2017=8 --set 1002:2027=1 --page 1004 --png "$root/png"
grep -q '^document sheet: OK$' "$out" || fail "the sheet was not accepted: $(cat "$out")"
grep -q 'papersize 9 -> 8' "$out" || fail "the new paper is not in the settings: $(cat "$out")"
grep -q 'orientation 1 -> 2' "$out" || fail "the orientation did not change: $(cat "$out")"
for page in 1002 1004; do
  head -c 8 "$root/png/page-$page.png" 2>/dev/null | od -An -tx1 | grep -q '89 50 4e 47' ||
    fail "no picture of page $page"
done

run 0 sheet --set 1002:2017=8 --cancel
grep -q '^document sheet: Cancel$' "$out" || fail "Cancel was not reported: $(cat "$out")"
grep -q 'papersize' "$out" && fail "Cancel changed the paper: $(cat "$out")"

# The device sheet: a finisher installed on the options page reaches the
# printer's settings.
run 0 sheet --device --set 1011:2605=1 --png "$root/png"
grep -q '^device sheet: accepted$' "$out" || fail "the device sheet was not accepted: $(cat "$out")"
grep -q '^printer data: .* \(changed\|added\)$' "$out" || fail "the device sheet stored nothing: $(cat "$out")"
head -c 8 "$root/png/page-1011.png" 2>/dev/null | od -An -tx1 | grep -q '89 50 4e 47' || fail "no picture of page 1011"

# A pictures' folder that cannot be made (a file stands in its way) stops
# the command before the sheet opens.
touch "$root/afile"
run 1 sheet --set 1002:2017=8 --png "$root/afile/png"
grep -q 'cannot make the folder' "$err" || fail "no word of the folder: $(cat "$err")"

# A control that does not take its value cancels the sheet.
run 1 sheet --set 1002:2017=65000
grep -q 'did not take' "$err" || fail "a refused value was not reported: $(cat "$err")"
run 1 sheet --set 1002:9999=1
run 1 sheet --page 1099
run 2 sheet --set 1002-2017=8
run 2 sheet --page
exit $failed
