#!/usr/bin/env bash
# browse's options in a real terminal (tmux, 80x25): a pipe read through
# `cmd | browse -` and `cmd | browse` with the keys from the terminal (one
# still writing shown as it comes, an endless one cut where the index
# stops, a copy that cannot be written to its end said so), +N
# beyond the end, -p with no hit (the note, then the top), -a on a file of
# 40,000 lines, -u on UTF-8 text with wide characters and invalid bytes, -t,
# the keys of less, and the BROWSE variable; a wrong option ends with the
# usage status before any screen, standard input that cannot be copied or
# no terminal for the keys with status 1. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"

cd "$E2E_TMP" || exit 1
seq 1 100 | sed 's/^/line /' >numbers.txt
seq 1 40000 | sed 's/^/row /' >rows40000.txt

# A wrong option: a message on standard error, status 99, nothing drawn.
for args in "-x numbers.txt" "-t0 numbers.txt" "+3x numbers.txt"; do
  # shellcheck disable=SC2086
  "$E2E_BROWSE" $args </dev/null >out.txt 2>err.txt
  rc=$?
  [ "$rc" -eq 99 ] || e2e_fail "browse $args: status $rc, expected 99"
  grep -q "^browse: .*" err.txt && grep -qF "Try 'browse --help'." err.txt ||
    e2e_fail "browse $args: '$(cat err.txt)'"
  [ -s out.txt ] && e2e_fail "browse $args: output on standard output"
done
BROWSE=-q "$E2E_BROWSE" numbers.txt </dev/null >out.txt 2>err.txt
[ $? -eq 99 ] && grep -qF "(in the BROWSE variable)" err.txt || e2e_fail "BROWSE=-q: '$(cat err.txt)'"

# Standard input that cannot be copied, or no terminal for the keys: a
# message on standard error, status 1, nothing drawn.
printf 'x\n' | TMPDIR=$E2E_TMP/no-such-folder "$E2E_BROWSE" - >out.txt 2>err.txt
rc=$?
[ "$rc" -eq 1 ] || e2e_fail "no room for standard input's copy: status $rc, expected 1"
grep -qF "browse: cannot make a temporary file for standard input: " err.txt ||
  e2e_fail "no room for standard input's copy: '$(cat err.txt)'"
printf 'x\n' | TMPDIR=$E2E_TMP setsid "$E2E_BROWSE" - >out.txt 2>err.txt
rc=$?
[ "$rc" -eq 1 ] || e2e_fail "no terminal for the keys: status $rc, expected 1"
grep -qF "browse: no terminal to read the keys from (/dev/tty): " err.txt ||
  e2e_fail "no terminal for the keys: '$(cat err.txt)'"
ls "$E2E_TMP"/browse-stdin-* >/dev/null 2>&1 && e2e_fail "a copy of standard input was left behind"

e2e_start "$E2E_TMP"
runs=0
# Runs the shell command line $1 in the pane; the status shows as EXIT<n>=.
run() {
  runs=$((runs + 1))
  e2e_keys C-l
  e2e_type "$1; echo EXIT$runs=\$?"
  e2e_keys Enter
}
expect_end() {
  e2e_wait_text "EXIT$runs=" || e2e_fail "$1: browse did not end"
  grep -qF "EXIT$runs=0" <(e2e_capture) || e2e_fail "$1: status is not 0"
}

# ---- a pipe, keys from the terminal -----------------------------------------
run "seq 1 300 | sed 's/^/piped /' | $E2E_BROWSE -"
e2e_wait_text 'Line: 1' || e2e_fail "cmd | browse -: no first page"
e2e_snap
e2e_expect_text 1 "│ piped 1 " 0
e2e_expect_text 21 "│ piped 21 " 0
e2e_keys Space
e2e_wait_text 'Line: 21' || e2e_fail "cmd | browse -: Space did not page down"
e2e_keys G
e2e_wait_text 'Line: 280' || e2e_fail "cmd | browse -: G did not go to the last page"
e2e_snap
e2e_expect_text 21 "│ piped 300 " 0
e2e_keys q
expect_end "cmd | browse -"

run "printf 'one\\ntwo\\n' | $E2E_BROWSE"
e2e_wait_text 'Line: 1' || e2e_fail "cmd | browse: no first page"
e2e_snap
e2e_expect_text 2 "│ two " 0
e2e_keys Escape
expect_end "cmd | browse"

# A pipe that is still writing: the first page comes before its end, the
# rest is taken in at a key once it has come.
run "(seq 1 5; sleep 2; seq 6 100) | sed -u 's/^/slow /' | $E2E_BROWSE -"
e2e_wait_text 'Line: 1' || e2e_fail "a slow pipe: no first page"
e2e_snap
e2e_expect_text 5 "│ slow 5 " 0
e2e_expect_text 6 "│$(printf '%78s' '')│" 0
sleep 2.5
e2e_keys End
e2e_wait_text 'Line: 80' || e2e_fail "a slow pipe: End did not reach the lines that came later"
e2e_snap
e2e_expect_text 21 "│ slow 100 " 0
e2e_keys q
expect_end "a slow pipe"

# An endless pipe: the copy stops after the lines the index takes.
run "yes endless | $E2E_BROWSE -"
e2e_wait_text 'File too big' || e2e_fail "an endless pipe: no \"File too big\" box"
e2e_keys Enter
e2e_keys End
e2e_wait_text 'Line: 14980' || e2e_fail "an endless pipe: End did not reach line 14980"
e2e_keys q
expect_end "an endless pipe"

# A copy that cannot be written to its end (a file size limit): browsed as
# far as it goes, then said, status 1.
run "(ulimit -f 8; seq 1 100000 | $E2E_BROWSE -a -)"
e2e_wait_text 'Line: 1' || e2e_fail "a limited copy: no first page"
e2e_keys q
e2e_wait_text "EXIT$runs=" || e2e_fail "a limited copy: browse did not end"
grep -qF "EXIT$runs=1" <(e2e_capture) || e2e_fail "a limited copy: status is not 1"
e2e_capture | tr -d '\n' | grep -qF 'browse: standard input was browsed only as far as it could be copied to a tempor' ||
  e2e_fail "a limited copy: no message"

# ---- +N beyond the end ---------------------------------------------------------
run "$E2E_BROWSE +5000 numbers.txt"
e2e_wait_text 'Line: 80' || e2e_fail "+5000: not the last page"
e2e_snap
e2e_expect_text 1 "│ line 80 " 0
e2e_expect_text 21 "│ line 100 " 0
e2e_keys 3 0 g
e2e_wait_text 'Line: 30' || e2e_fail "30g did not go to line 30"
e2e_keys q
expect_end "+5000"

# ---- -p with no hit -------------------------------------------------------------
run "$E2E_BROWSE -p nowhere +40 numbers.txt"
e2e_wait_text 'String not found' || e2e_fail "-p nowhere: no \"String not found\" box"
e2e_snap
e2e_expect_text 11 "║String not found  ║" 32
e2e_keys Enter
e2e_wait_row 24 "$(printf '%68s' '')Line: 40" || e2e_fail "-p nowhere: not at line 40 after the box"
e2e_keys Escape
expect_end "-p nowhere"

run "$E2E_BROWSE -p 'line 7' numbers.txt"
e2e_wait_text 'Line: 1' || e2e_fail "-p: no first page"
e2e_snap
e2e_expect_colours 7 2 7 "4 7 0" "the hit of -p"
e2e_keys n
e2e_wait_text 'Line: 70' || e2e_fail "-p then n: not at the next hit"
e2e_keys Escape
expect_end "-p"

# ---- -a on 40,000 lines, the options from BROWSE ------------------------------
run "BROWSE='-a' $E2E_BROWSE rows40000.txt"
e2e_wait_text 'Line: 1' || e2e_fail "-a: no first page"
e2e_capture | grep -qF 'File too big' && e2e_fail "-a: the \"File too big\" box"
e2e_keys End
e2e_wait_text 'Line: 39980' || e2e_fail "-a: End did not reach line 39980"
e2e_snap
e2e_expect_text 21 "│ row 40000 " 0
e2e_keys q
expect_end "-a"
# ---- -u on UTF-8 with wide characters and invalid bytes, -t ------------------
printf 'caf\303\251 cr\303\250me\n\346\227\245\346\234\254 go \346\227\245\346\234\254 needle\na\377b\200c\300\257d\n\tx\ty\n' >utf8.txt
run "$E2E_BROWSE -u -t4 utf8.txt"
e2e_wait_text 'Line: 1' || e2e_fail "-u: no first page"
e2e_snap
e2e_expect_text 1 "│ café crème " 0
e2e_expect_text 2 "│ 日本 go 日本 needle " 0
e2e_expect_text 3 "│ a b c  d " 0
e2e_expect_text 4 "│     x   y " 0
grep -q '│$' <(e2e_shot_row 2) || e2e_fail "-u: the border after wide characters moved"
e2e_keys s
e2e_wait_text 'Search for:' || e2e_fail "-u: no entry window"
e2e_type needle
e2e_keys Enter
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$SECONDS" -lt "$deadline" ]; do
  e2e_capture -e | sed -n 3p | grep -qF $'\e[34m\e[47mneedle' && break
  sleep 0.05
done
e2e_capture -e | sed -n 3p | grep -qF $'\e[34m\e[47mneedle' || e2e_fail "-u: the hit after wide characters is not highlighted"
e2e_keys Right
e2e_wait_text '│ 日本 needle ' || e2e_fail "-u: Right did not shift eight cells"
e2e_keys q
expect_end "-u"

# Without -u the same file shows a blank for every byte above 127, as ever.
run "$E2E_BROWSE utf8.txt"
e2e_wait_text 'Line: 1' || e2e_fail "no first page without -u"
e2e_snap
e2e_expect_text 1 "│ caf   cr  me " 0
e2e_expect_text 2 "│        go        needle " 0
e2e_keys q
expect_end "without -u"
e2e_finish
