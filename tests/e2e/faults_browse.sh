#!/usr/bin/env bash
# browse while its file changes under it (tmux, 80x25): a file cut short in
# the middle of a line shows, once its lines are read again, what is left of
# them and blank rows past its end, and a search past the end finds nothing;
# a file removed while browsing goes on showing its lines (the open file
# stays readable). No crash: Esc still gives the shell back with status 0.
# The files are larger than the browser's read buffer, so that the lines
# shown after a jump are read from the file anew. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"

for i in $(seq 1 3000); do printf 'line %d of the long file\r\n' "$i"; done >"$E2E_TMP/cut.txt"
cp "$E2E_TMP/cut.txt" "$E2E_TMP/gone.txt"
e2e_start "$E2E_TMP"

# ---- cut short while browsing ----------------------------------------------
e2e_type "$E2E_BROWSE cut.txt; echo EXIT-CUT=\$?"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "cut.txt: the first page did not appear"
# Keep the first four lines and "line 5" of the fifth.
keep=$(( $(head -n 4 "$E2E_TMP/cut.txt" | wc -c) + 6 ))
truncate -s "$keep" "$E2E_TMP/cut.txt"

e2e_keys End
e2e_wait_text 'Line: 2980' || e2e_fail "cut.txt: End did not move to line 2980"
e2e_snap
e2e_expect_text 1 "│$(printf '%78s' '')│" 0
e2e_expect_text 21 "│$(printf '%78s' '')│" 0
e2e_keys Home
e2e_wait_row 24 "$(printf '%68s' '')Line: 1" || e2e_fail "cut.txt: Home did not go back"
e2e_snap
e2e_expect_text 1 "│ line 1 of the long file " 0
e2e_expect_text 4 "│ line 4 of the long file " 0
e2e_expect_text 5 "│ line 5$(printf '%71s' '')│" 0
e2e_expect_text 6 "│$(printf '%78s' '')│" 0

# A search for a line past the end finds nothing.
e2e_keys s
e2e_wait_text 'Search for:' || e2e_fail "cut.txt: no entry window"
e2e_type "line 50"
e2e_keys Enter
e2e_wait_text 'String not found' || e2e_fail "cut.txt: no \"String not found\" for a line past the end"
e2e_keys Enter
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$SECONDS" -lt "$deadline" ] && e2e_capture | grep -qF 'String not found'; do sleep 0.05; done
e2e_keys Escape
e2e_wait_text 'EXIT-CUT=' || e2e_fail "cut.txt: browse did not end on Esc"
grep -qF 'EXIT-CUT=0' <(e2e_capture) || e2e_fail "cut.txt: exit status is not 0"

# ---- removed while browsing -------------------------------------------------
e2e_keys C-l
e2e_type "$E2E_BROWSE gone.txt; echo EXIT-GONE=\$?"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "gone.txt: the first page did not appear"
rm "$E2E_TMP/gone.txt"
e2e_keys PageDown
e2e_wait_text 'Line: 21' || e2e_fail "gone.txt: PgDn did not move to line 21"
e2e_snap
e2e_expect_text 1 "│ line 21 of the long file " 0
e2e_expect_text 21 "│ line 41 of the long file " 0
e2e_keys End
e2e_wait_text 'Line: 2980' || e2e_fail "gone.txt: End did not move to line 2980"
e2e_snap
e2e_expect_text 21 "│ line 3000 of the long file " 0
e2e_keys Escape
e2e_wait_text 'EXIT-GONE=' || e2e_fail "gone.txt: browse did not end on Esc"
grep -qF 'EXIT-GONE=0' <(e2e_capture) || e2e_fail "gone.txt: exit status is not 0"
e2e_finish
