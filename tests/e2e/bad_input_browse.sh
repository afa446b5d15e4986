#!/usr/bin/env bash
# browse's rows of the bad-input table, in tmux: terminals it cannot use
# (smaller than 80x24, standard output not a terminal, an unknown terminal
# type), files it refuses (a name too long for the system, a device), files
# it browses although they are odd (more than 15,000 lines, a 2 GB sparse
# file, binary bytes, NUL bytes, a line of 1,000 characters, extra
# arguments). Each row: what the user sees, the exit status, and the shell's
# screen given back. No argument, a missing file, a directory and a standard
# input that is not a terminal are rows of browse_args.sh. The build folder
# is $1.
source "$(dirname "$0")/browse_tmux.bash"

cd "$E2E_TMP" || exit 1
printf 'a small file\n' >small.txt
for i in $(seq 1 15001); do printf 'row %d\n' "$i"; done >lines15001.txt
printf 'text before the hole\n' >sparse.bin
truncate -s 2G sparse.bin
{
  printf '\001\002ab\177\377cd\n'
  # 20,000 bytes of a fixed pseudo-random sequence
  LC_ALL=C awk 'BEGIN { s = 12345; for (i = 0; i < 20000; i++) {
    s = (s * 1103515245 + 12345) % 2147483648; printf "%c", int(s / 8388608) } }'
} >binary.bin
printf 'ab\000cd\000\000ef\n' >nul.txt
{ head -c 1000 /dev/zero | tr '\0' 'x'; } >long.txt
e2e_start "$E2E_TMP"

# Runs browse with the arguments "$@".
run_browse() { e2e_run_line "$E2E_BROWSE" "$@"; }

# Sends the keys "$@" one by one, each after the last has been dealt with
# (keys typed ahead of a page key are dropped, and a note lasts a moment).
settled_keys() {
  local k
  for k in "$@"; do
    e2e_keys "$k"
    sleep 0.4
    e2e_wait_stable
  done
}

# Leaves browse with Esc and checks status 0 and the shell's screen ($1).
leave() {
  e2e_keys Escape
  e2e_expect_status 0 "$1"
  grep -qF 'PgUp' <(e2e_capture) && e2e_fail "$1: the browser's screen is still shown"
}

# ---- terminals --------------------------------------------------------------
for size in "60 20" "79 25" "80 23"; do
  set -- $size
  e2e_resize "$1" "$2"
  run_browse small.txt
  e2e_expect_status 1 "${1}x$2"
  [ "$(cat err.txt)" = "browse: the terminal is $1 columns by $2 rows; it needs at least 80 by 24" ] ||
    e2e_fail "${1}x$2: message '$(cat err.txt)'"
done
e2e_resize 80 25

e2e_run_line "$E2E_BROWSE" small.txt ">out.txt"
e2e_expect_status 1 "output not a terminal"
[ "$(cat err.txt)" = "browse: standard input and output must be a terminal" ] ||
  e2e_fail "output not a terminal: message '$(cat err.txt)'"
[ -s out.txt ] && e2e_fail "output not a terminal: something was written to standard output"

# The terminal library keeps a block it allocated when its set-up fails; in
# the sanitizer build that block would be reported as a leak at the exit
# that follows. It is not ours: it is passed over for this row only.
printf 'leak:new_prescr\n' >"$E2E_TMP/terminal_library.supp"
e2e_run_line "LSAN_OPTIONS=suppressions=$E2E_TMP/terminal_library.supp:print_suppressions=0" TERM=no-such-terminal \
  "$E2E_BROWSE" small.txt
e2e_expect_status 1 "unknown terminal type"
grep -qF 'browse: cannot use the terminal (TERM=no-such-terminal)' err.txt ||
  e2e_fail "unknown terminal type: message '$(cat err.txt)'"

# ---- files refused ----------------------------------------------------------
for target in "$(printf 'n%.0s' $(seq 1 5000))" /dev/zero; do
  row=${target:0:12}
  run_browse "$target"
  e2e_wait_text 'file not found' || e2e_fail "$row: no \"file not found\" box"
  e2e_keys Enter
  e2e_expect_status 1 "$row"
done

# ---- files browsed ----------------------------------------------------------
# More than 15,000 lines: the first page, then the box; the last page shown
# ends at line 15,000.
run_browse lines15001.txt
e2e_wait_text 'File too big, Only the first 15,000 lines are displayed' ||
  e2e_fail "15,001 lines: no \"File too big\" box"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "15,001 lines: no page after the box"
e2e_keys End
e2e_wait_text 'Line: 14980' || e2e_fail "15,001 lines: End did not show 14980-15000"
e2e_snap
e2e_expect_text 21 "│ row 15000 " 0
leave "15,001 lines"

# A 2 GB file, all of it a hole after its first line: NUL bytes, shown as
# blanks, 499 to a line; indexing stops after 15,000 lines.
run_browse sparse.bin
e2e_wait_text 'File too big, Only the first 15,000 lines are displayed' ||
  e2e_fail "2 GB sparse file: no \"File too big\" box"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "2 GB sparse file: no page after the box"
e2e_snap
e2e_expect_text 1 "│ text before the hole " 0
e2e_expect_text 2 "│$(printf '%78s' '')│" 0
e2e_keys End
e2e_wait_text 'Line: 14980' || e2e_fail "2 GB sparse file: End did not show the last page"
leave "2 GB sparse file"

run_browse binary.bin
e2e_wait_text 'Line: 1' || e2e_fail "binary file: no page"
e2e_snap
e2e_expect_text 1 "│   ab  cd " 0
settled_keys PageDown End Home Right Right Left
e2e_wait_text 'Line: 1' || e2e_fail "binary file: no page after paging"
leave "binary file"

run_browse nul.txt
e2e_wait_text 'Line: 1' || e2e_fail "NUL bytes: no page"
e2e_snap
e2e_expect_text 1 "│ ab cd  ef " 0
leave "NUL bytes"

# 1,000 characters without a line feed: lines of 499, 499 and 2.
run_browse long.txt
e2e_wait_text 'Line: 1' || e2e_fail "long line: no page"
e2e_snap
e2e_expect_text 1 "│ $(printf 'x%.0s' $(seq 1 76)) │" 0
e2e_expect_text 3 "│ xx " 0
e2e_expect_text 4 "│$(printf '%78s' '')│" 0
leave "long line"

# Arguments after the first are not looked at.
run_browse small.txt no-such-file another
e2e_wait_text 'Line: 1' || e2e_fail "extra arguments: no page"
e2e_snap
e2e_expect_text 1 "│ a small file " 0
leave "extra arguments"
e2e_finish
