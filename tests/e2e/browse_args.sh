#!/usr/bin/env bash
# browse's command line and exit statuses: --help, --version, no terminal,
# and (in tmux) no argument, "file not found" for a missing file and for a
# directory, each answered with a key and ending with status 1 on the
# shell's screen. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"


"$E2E_BROWSE" --version </dev/null >"$E2E_TMP/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || e2e_fail "--version: status $rc"
[ "$(cat "$E2E_TMP/out")" = "browse 1.52" ] || e2e_fail "--version printed '$(cat "$E2E_TMP/out")'"

"$E2E_BROWSE" --help </dev/null >"$E2E_TMP/out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || e2e_fail "--help: status $rc"
grep -q '^Usage: browse \[OPTION\]... \[FILE\]' "$E2E_TMP/out" || e2e_fail "--help printed no usage line"

# Not a terminal: a message on standard error, status 1, nothing drawn.
printf 'x\n' >"$E2E_TMP/small.txt"
"$E2E_BROWSE" "$E2E_TMP/small.txt" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
rc=$?
[ "$rc" -eq 1 ] || e2e_fail "without a terminal: status $rc, expected 1"
[ -s "$E2E_TMP/err" ] || e2e_fail "without a terminal: no message on standard error"
[ -s "$E2E_TMP/out" ] && e2e_fail "without a terminal: output on standard output"

e2e_start "$E2E_TMP"
# No argument with a terminal as standard input: the bare message, no line
# end, status 99. (Without a terminal there, browse reads standard input.)
e2e_type "$E2E_BROWSE >noarg.out; echo EXIT-NOARG=\$?"
e2e_keys Enter
e2e_wait_text 'EXIT-NOARG=' || e2e_fail "no argument: browse did not end"
grep -qF 'EXIT-NOARG=99' <(e2e_capture) || e2e_fail "no argument: status is not 99"
printf 'Not enough args supplied' | cmp -s - "$E2E_TMP/noarg.out" ||
  e2e_fail "no argument: '$(cat "$E2E_TMP/noarg.out")'"
mkdir "$E2E_TMP/folder"
for target in missing.txt folder; do
  e2e_keys C-l
  e2e_type "$E2E_BROWSE $target; echo EXIT-$target=\$?"
  e2e_keys Enter
  e2e_wait_text 'file not found' || e2e_fail "$target: no \"file not found\" box"
  e2e_snap
  e2e_expect_text 11 "║file not found  ║" 33
  e2e_expect_colours 9 33 50 "5 6 0" "box border"
  e2e_keys Enter
  e2e_wait_text "EXIT-$target=" || e2e_fail "$target: browse did not end after the box"
  grep -qF "EXIT-$target=1" <(e2e_capture) || e2e_fail "$target: exit status is not 1"
  [ "$(e2e_cursor | cut -d' ' -f1)" = 1 ] || e2e_fail "$target: the cursor is hidden afterwards"
done
e2e_finish
