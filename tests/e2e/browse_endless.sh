#!/usr/bin/env bash
# An endless pipe read with every line (yes | browse -a -) in a real
# terminal (tmux, 80x25): the first page comes, keys work while the input
# goes on, the copy of standard input stops a bounded distance (16 MiB)
# ahead of the page, End shows the last lines copied so far with a note
# that more is coming (and lets the copy run on), and q ends browse with
# status 0; a Ctrl-Z in the input ends the copy. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"

AHEAD=$((16 << 20))   # bytes the copy may run ahead of the page
BLOCK=65536           # what the copier reads at a time
cd "$E2E_TMP" || exit 1
mkdir tmp
e2e_start "$E2E_TMP"
shell=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}')

# The size of the copy browse reads (its unnamed temporary file), once it
# has stopped growing; "gone" without one.
copy_size() {
  local pid fd size last=-1 tries
  pid=$(pgrep -P "$shell" -x browse | head -1)
  [ -n "$pid" ] || { echo gone; return; }
  for fd in /proc/"$pid"/fd/*; do
    [[ $(readlink "$fd") == "$E2E_TMP"/tmp/browse-stdin-* ]] || continue
    for tries in $(seq 50); do
      size=$(stat -L -c %s "$fd" 2>/dev/null) || break
      [ "$size" = "$last" ] && { echo "$size"; return; }
      last=$size
      sleep 0.2
    done
    echo "${size:-gone}"
    return
  done
  echo gone
}

# Fails unless the copy is at most $1 bytes ($2 names the moment).
expect_copy_at_most() {
  local size
  size=$(copy_size)
  if [ "$size" = gone ]; then
    e2e_fail "$2: no copy of standard input found"
  elif [ "$size" -gt "$1" ]; then
    e2e_fail "$2: the copy is $size bytes, more than $1"
  fi
}

e2e_keys C-l
e2e_type "yes | TMPDIR=$E2E_TMP/tmp $E2E_BROWSE -a -; echo \"EX\"\"IT=\$?\""
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "no first page"
e2e_snap
e2e_expect_text 1 "│ y " 0
e2e_expect_text 21 "│ y " 0
expect_copy_at_most $((AHEAD + BLOCK)) "the first page"

# Keys are taken while the input goes on.
e2e_keys Down
e2e_wait_text 'Line: 2' || e2e_fail "Down did not move the page"
e2e_capture | grep -qF 'More input is coming' && e2e_fail "the note before the last line"

# End: the last lines copied so far, with the note; the copy runs on as far
# as the page's new place allows. (The line status shows five digits only:
# how far the page came is read from the copy's size.)
e2e_keys End
e2e_wait_text 'More input is coming: End shows the latest lines' || e2e_fail "End: no note"
e2e_snap
e2e_expect_text 21 "│ y " 0
first=$(copy_size)
[ "$first" != gone ] && [ "$first" -gt $((AHEAD + BLOCK)) ] ||
  e2e_fail "End: the copy ($first bytes) did not run on"
expect_copy_at_most $((2 * AHEAD + BLOCK)) "after End"

# Up takes in what came meanwhile first, then leaves the last line: the note goes.
e2e_keys Up
deadline=$((SECONDS + E2E_TIMEOUT))
while e2e_capture | grep -qF 'More input is coming' && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
e2e_capture | grep -qF 'More input is coming' && e2e_fail "the note stayed after Up"
e2e_keys End
e2e_wait_text 'More input is coming' || e2e_fail "End again: no note"
second=$(copy_size)
[ "$second" != gone ] && [ "$second" -gt "$first" ] ||
  e2e_fail "End again: the copy ($second bytes) did not run on past $first"
expect_copy_at_most $((3 * AHEAD + BLOCK)) "after End again"

e2e_keys q
e2e_wait_text 'EXIT=' || e2e_fail "q did not end browse"
grep -qF 'EXIT=0' <(e2e_capture) || e2e_fail "status after q: $(e2e_capture | grep -o 'EXIT=[0-9]*')"
ls tmp/browse-stdin-* >/dev/null 2>&1 && e2e_fail "a copy of standard input was left behind"

# A Ctrl-Z ends the text however much follows: the copy stops there and End
# shows the text's last lines without the note.
e2e_keys C-l
e2e_type "(yes | head -c 100000; printf '\\032'; yes) | TMPDIR=$E2E_TMP/tmp $E2E_BROWSE -a -; echo \"EX\"\"IT=\$?\""
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "Ctrl-Z: no first page"
e2e_keys End
e2e_wait_text 'Line: 49980' || e2e_fail "Ctrl-Z: End did not reach line 49980"
e2e_capture | grep -qF 'More input is coming' && e2e_fail "Ctrl-Z: the note after the text's end"
expect_copy_at_most 100001 "Ctrl-Z"
e2e_keys q
e2e_wait_text 'EXIT=' || e2e_fail "Ctrl-Z: q did not end browse"
grep -qF 'EXIT=0' <(e2e_capture) || e2e_fail "Ctrl-Z: status $(e2e_capture | grep -o 'EXIT=[0-9]*')"
e2e_finish
