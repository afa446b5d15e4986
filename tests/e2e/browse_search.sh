#!/usr/bin/env bash
# browse in a real terminal (tmux, 80x25): the search entry window, a hit
# below the page highlighted in blue on light grey, a further hit on the
# page, and the "String not found" message box with its colours, after which
# the page is as before. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"

file=$E2E_TMP/search.txt
for i in $(seq 1 60); do
  case $i in
    30) echo "line 30 holds the Needle once" ;;
    35) echo "line 35 has a needle too" ;;
    *) echo "line $i of the search file" ;;
  esac
done >"$file"
e2e_start "$E2E_TMP"

text="11 4 0"; mark="4 7 0"

e2e_type "$E2E_BROWSE search.txt; echo EXIT=\$?"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "the first page did not appear"

e2e_keys s
e2e_wait_text 'Search String' || e2e_fail "S did not open the entry window"
e2e_snap
e2e_expect_text 1 "╔═Search String═" 6
e2e_expect_colours 1 6 65 "14 4 0" "entry window border"
e2e_expect_text 3 "Search for: " 9
e2e_expect_colours 3 22 61 "0 7 0" "entry field"
e2e_expect_text 5 "╚═[Enter]=Accept═" 6
e2e_type "NEEDLE"
e2e_wait_text 'NEEDLE' || e2e_fail "the typed text did not appear in the field"
e2e_keys Enter

# The first hit is below the page: its line becomes the top line.
e2e_wait_text 'Line: 30' || e2e_fail "the hit on line 30 was not shown on top"
e2e_snap
e2e_expect_text 1 "│ line 30 holds the Needle once" 0
e2e_expect_colours 1 2 19 "$text" "before the hit"
e2e_expect_colours 1 20 25 "$mark" "the hit"
e2e_expect_colours 1 26 78 "$text" "after the hit"
e2e_expect_text 6 "│ line 35 has a needle too" 0

# N: the next hit on the page, highlighted in place; the first one goes.
e2e_keys n
e2e_wait_stable
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$SECONDS" -lt "$deadline" ]; do
  e2e_snap
  [ "$(e2e_colour 6 16)" = "$mark" ] && break
  sleep 0.05
done
e2e_expect_colours 6 16 21 "$mark" "the second hit"
e2e_expect_colours 1 20 25 "$text" "the first hit after N"

# N again: no further hit, the box over the page.
e2e_keys n
e2e_wait_text 'String not found' || e2e_fail "no \"String not found\" box"
e2e_snap
e2e_expect_text 9 "╔$(printf '═%.0s' $(seq 1 18))╗" 32
e2e_expect_text 11 "║String not found  ║" 32
e2e_expect_colours 9 32 51 "5 6 0" "box border"
e2e_expect_colours 11 33 50 "4 6 0" "box inside"
e2e_expect_colours 10 52 53 "7 0 0" "box shadow"
e2e_expect_text 24 "Searching for 'NEEDLE'..." 1
e2e_expect_colours 24 1 25 "7 5 1" "search status"
e2e_keys Enter
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$SECONDS" -lt "$deadline" ]; do
  e2e_capture | grep -qF 'String not found' || break
  sleep 0.05
done
e2e_wait_stable
e2e_snap
e2e_expect_text 11 "│ line 40 of the search file" 0
e2e_expect_colours 11 2 78 "$text" "the row under the box"
e2e_expect_colours 6 2 78 "$text" "the last hit after String not found"
e2e_expect_text 24 "$(printf '%66s' '')" 0

e2e_keys Escape
e2e_wait_text 'EXIT=0' || e2e_fail "browse did not end with status 0"
e2e_finish
