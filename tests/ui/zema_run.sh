# The steps the sheet cases share, sourced by them: `fail` marks the case
# failed; `run WANT ARGS...` runs one `zema` process on the case's machine
# ($root/machine), keeps its output in $out and $err, and fails the case on
# another exit status or a sanitizer report. The sourcing case sets zema,
# root, out, err and failed.

fail() {
  echo "FAIL: $*"
  failed=1
}

run() {
  local want=$1
  shift
  "$zema" --root "$root/machine" "$@" >"$out" 2>"$err"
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
