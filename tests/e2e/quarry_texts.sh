#!/usr/bin/env bash
# quarry over texts that are hard to read: a one-line text of several MB
# with a thousand words of one prefix past 1 MiB (the preview and its marks
# come while typing goes on), a text grown to 20 GB (sparse) since it was
# indexed (the note at once, and the document opens at once), a word after
# a hyphen past 1 MiB (found, no note), and texts replaced by a FIFO, a
# directory and a link to /dev/zero ("cannot be read", no hang, Esc ends).
# The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry
WORDCAT=$E2E_BUILD/wordcat

cd "$E2E_TMP" || exit 1
: >noise.wds
# index NAME FILE...: an index of the files (no marker), dated as if built a
# minute ago from files two minutes old.
index() {
  local name=$1
  shift
  touch -d '2 minutes ago' "$@"
  printf '%s\n' "$@" >"$name.lst"
  "$WORDCAT" -q "$name.lst" none "$name" </dev/null || { echo "wordcat $name failed"; exit 1; }
  touch -d '1 minute ago' "$name.ALP"
}

# A 6 MB line: filler, "lic0000" .. "lic0999" each once before and once
# past 1 MiB, "zebrafind" near its start and near its end.
awk 'BEGIN {
  printf "start zebrafind ";
  for (i = 0; i < 1000; i++) printf "lic%04d ", i;
  while (n < 5800000) { printf "filler words of a minified text, "; n += 33 }
  for (i = 0; i < 1000; i++) printf "lic%04d ", i;
  printf "zebrafind end\n";
}' >oneline.txt
index ONE oneline.txt

printf 'The Harbour Log\nfindme here\n' >grown.txt
index GROWN grown.txt
truncate -s 20G grown.txt

awk 'BEGIN { for (i = 1; i <= 30000; i++) printf "filler line number %d of the text\n", i;
  print "see /usr/share/common-marmosets/x" }' >marmosets.txt
index M marmosets.txt

for t in pipe folder zero; do printf 'Title of %s\nfindme\n' "$t" >"$t.txt"; done
index GONE pipe.txt folder.txt zero.txt
rm pipe.txt folder.txt zero.txt
mkfifo pipe.txt
mkdir folder.txt
ln -s /dev/zero zero.txt

e2e_start "$E2E_TMP"
border="14 4 0"; text="11 4 0"; mark="4 7 0"

# ---- a one-line text of several MB ---------------------------------------------
e2e_run_line "$QUARRY" ONE zebrafind
e2e_wait_text '1 document, 2 hits' || e2e_fail "one line: zebrafind not listed"
e2e_wait_text '1  start zebrafind lic0000' || e2e_fail "one line: no preview of the first hit"
e2e_snap
e2e_expect_colours 17 15 23 "$mark" "one line: the first hit in the preview"
grep -qF 'changed' <(e2e_capture) && e2e_fail "one line: an unchanged text taken for changed"
# The hit 5 MB past 1 MiB is left to the document view, which finds it.
e2e_keys Enter
e2e_wait_text 'Hit 1 of 2' || e2e_fail "one line: the document did not open"
e2e_keys n
e2e_wait_text 'Hit 2 of 2' || e2e_fail "one line: N did not reach the hit past 1 MiB"
e2e_snap
grep -qF 'lic0999 zebrafind' <(e2e_capture) || e2e_fail "one line: the last hit not shown"
e2e_keys Escape
e2e_wait_text 'Words: zebrafind' || e2e_fail "one line: Esc did not come back"
# A prefix with a thousand words past 1 MiB: the list and the preview follow
# the keys, and the next key is taken; the document view finds them all.
for _ in 1 2 3 4 5 6 7 8 9; do e2e_keys BSpace; done
e2e_type "lic"
e2e_wait_text '1 document, 2000 hits' || e2e_fail "one line: lic* not listed"
e2e_wait_text '1  start zebrafind lic0000' || e2e_fail "one line: no preview for lic*"
e2e_type "0999"
e2e_wait_text '1 document, 2 hits' || e2e_fail "one line: the key after lic* was not taken"
e2e_snap
e2e_expect_text 17 "│     1  " 0
grep -qF 'changed' <(e2e_capture) && e2e_fail "one line: lic0999 taken for changed"
e2e_keys Enter
e2e_wait_text 'Hit 1 of 2' || e2e_fail "one line: the document did not open"
e2e_keys n
e2e_wait_text 'Hit 2 of 2' || e2e_fail "one line: N did not reach the hit past 1 MiB"
e2e_keys Escape
e2e_wait_text 'Words: lic0999' || e2e_fail "one line: Esc did not come back"
e2e_keys Escape
e2e_expect_status 0 "one line"

# ---- a text grown to 20 GB since it was indexed --------------------------------
e2e_run_line "$QUARRY" GROWN findme
e2e_wait_text 'The text has changed since it was indexed' || e2e_fail "grown: no note"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "grown: the document did not open"
e2e_snap
e2e_expect_text 2 "│ findme here" 0
e2e_expect_colours 2 2 7 "$mark" "grown: the hit that is still there"
e2e_expect_text 24 " The text has changed since it was indexed" 0
e2e_keys Escape
e2e_wait_text 'Words: findme' || e2e_fail "grown: Esc did not come back"
e2e_keys Escape
e2e_expect_status 0 "grown"

# ---- a word after a hyphen past 1 MiB ---------------------------------------------
e2e_run_line "$QUARRY" M marmosets
e2e_wait_text '1 document, 1 hit,' || e2e_fail "hyphen: marmosets not listed"
e2e_wait_text '30001  see /usr/share/common-marmosets/x' || e2e_fail "hyphen: no preview line"
e2e_snap
e2e_expect_colours 17 31 39 "$mark" "hyphen: the hit in the preview"
grep -qF 'changed' <(e2e_capture) && e2e_fail "hyphen: an unchanged text taken for changed"
e2e_keys Escape
e2e_expect_status 0 "hyphen"

# ---- texts that became a FIFO, a directory, a link to /dev/zero -----------------
# The FIFO is the first row: the screen comes all the same.
e2e_run_line "$QUARRY" GONE findme
e2e_wait_text '3  zero.txt' || e2e_fail "gone: the screen did not come"
for row in pipe folder zero; do
  e2e_wait_text 'The text file cannot be read' || e2e_fail "gone: no note for the $row"
  grep -qF 'changed' <(e2e_capture) && e2e_fail "gone: the $row taken for changed"
  e2e_keys Enter
  e2e_wait_stable
  grep -qF 'Words: findme' <(e2e_capture) || e2e_fail "gone: Enter opened the $row"
  e2e_keys Down
done
e2e_keys Escape
e2e_expect_status 0 "gone"

e2e_finish
