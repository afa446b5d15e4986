#!/usr/bin/env bash
# browse and quarry in real terminals of 80x24 and 132x43 (tmux,
# tmux-256color) and across resizes: the page, the list and the preview
# take the rows and columns the terminal has (the taller preview with the
# lines around its hits as grep -C2 shows them, the first design's five
# rows the hit lines alone), the legend and the status stand on its last
# two rows, and a resize while browsing, while the list is
# up or while a document is open lays the screen out again for the new size
# from the same line or row. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry

cd "$E2E_TMP" || exit 1
for i in $(seq 1 200); do printf 'line %d\n' "$i"; done >lines.txt
for i in $(seq 1 40); do printf 'Title %d\nharbour line %d\n###\n' "$i" "$i"; done >harbour.txt
printf 'harbour.txt\n' >texts.lst
: >noise.wds
"$E2E_BUILD/wordcat" texts.lst '###' IDX >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
for i in $(seq 1 40); do
  case $i in 5 | 6 | 14) printf 'harbour %d\n' "$i" ;; *) printf 'line %d\n' "$i" ;; esac
done >port.txt
printf 'port.txt\n' >port.lst
"$E2E_BUILD/wordcat" port.lst '###' PORT >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
e2e_start "$E2E_TMP"

border="14 4 0"; text="11 4 0"; current="0 7 0"; legend="7 5 0"

# Waits until row $1 begins with $2 and is stable.
wait_row_start() {
  local deadline=$((SECONDS + E2E_TIMEOUT)) line
  while [ "$SECONDS" -lt "$deadline" ]; do
    line=$(e2e_row "$1")
    if [ "${line:0:${#2}}" = "$2" ]; then
      e2e_wait_stable
      return 0
    fi
    sleep 0.05
  done
  return 1
}
# A border row of $1 columns: corner $2, lines, corner $3.
border_row() { printf '%s%s%s' "$2" "$(printf '─%.0s' $(seq 1 $(($1 - 2))))" "$3"; }

# ---- browse and quarry at each size --------------------------------------------
for size in "80 24" "132 43"; do
  set -- $size
  cols=$1 rows=$2 name="${1}x$2"
  e2e_resize "$cols" "$rows"

  e2e_run_line "$E2E_BROWSE" lines.txt
  e2e_wait_text 'Line: 1' || e2e_fail "$name: browse showed no page"
  e2e_snap
  page=$((rows - 4))
  e2e_expect_text 0 "$(border_row "$cols" ┌ ┐)" 0
  e2e_expect_colours 0 0 $((cols - 1)) "$border" "$name: top border"
  e2e_expect_text 1 "│ line 1" 0
  e2e_expect_text 1 "│" $((cols - 1))
  e2e_expect_colours 1 1 $((cols - 2)) "$text" "$name: page text"
  e2e_expect_text "$page" "│ line $page " 0
  e2e_expect_text $((rows - 3)) "$(border_row "$cols" └ ┘)" 0
  e2e_expect_text $((rows - 2)) " ↑  ↓  ←  →  [PgUp]  [PgDn]" 0
  e2e_expect_text $((rows - 1)) "Line: 1    " 68
  e2e_expect_colours $((rows - 1)) 0 $((cols - 1)) "$legend" "$name: status row"
  e2e_keys PageDown
  e2e_wait_text "Line: $page" || e2e_fail "$name: PgDn did not bring line $page to the top"
  e2e_keys Escape
  e2e_expect_status 0 "$name: browse"

  e2e_run_line "$QUARRY" IDX harbour
  e2e_wait_text '40 documents' || e2e_fail "$name: quarry showed no list"
  e2e_snap
  more=$((rows - 25)) preview_more=$(((rows - 25) / 3))
  [ "$rows" -lt 25 ] && preview_more=0
  list_bottom=$((15 + more - preview_more))
  e2e_expect_text 0 "$(border_row "$cols" ┌ ┐)" 0
  e2e_expect_text 1 "│ Words: harbour" 0
  e2e_expect_text 3 "┌─ Documents ─" 0
  e2e_expect_text "$list_bottom" "$(border_row "$cols" └ ┘)" 0
  e2e_expect_text $((list_bottom + 1)) "┌─ Preview ─" 0
  e2e_expect_text $((rows - 3)) "$(border_row "$cols" └ ┘)" 0
  e2e_expect_text $((rows - 2)) " ↑  ↓  [PgUp]  [PgDn]  [Enter]=Open" 0
  e2e_expect_text $((rows - 1)) "AND, relevance order" $((cols - 21))
  e2e_expect_colours 4 1 $((cols - 2)) "$current" "$name: current row"
  # The last list row holds a document.
  e2e_shot_row $((list_bottom - 1)) | grep -q 'harbour.txt' ||
    e2e_fail "$name: the last list row is empty"
  e2e_keys Enter
  e2e_wait_text 'Hit 1 of 1' || e2e_fail "$name: the document did not open"
  e2e_snap
  e2e_expect_text $((rows - 3)) "$(border_row "$cols" └ ┘)" 0
  e2e_expect_text $((rows - 1)) "Line: " 68
  e2e_keys Escape
  e2e_wait_text 'Words:' || e2e_fail "$name: Esc did not come back to the list"
  e2e_keys Escape
  e2e_expect_status 0 "$name: quarry"
done

# ---- the preview's lines around its hits ----------------------------------------
# Each size: its preview's first row, then the rows as they read from the
# line numbers on ("-" for a row left blank).
for size in "80 25 17" "132 43 29"; do
  set -- $size
  cols=$1 rows=$2 first=$3 name="${1}x$2"
  e2e_resize "$cols" "$rows"
  e2e_run_line "$QUARRY" PORT harbour
  e2e_wait_text '1 document' || e2e_fail "$name: quarry showed no list"
  e2e_wait_stable
  e2e_snap
  if [ "$rows" = 25 ]; then
    want=("     5  harbour 5" "     6  harbour 6" "    14  harbour 14" - -)
  else
    want=("     3  line 3" "     4  line 4" "     5  harbour 5" "     6  harbour 6"
      "     7  line 7" "     8  line 8" "    --" "    12  line 12" "    13  line 13"
      "    14  harbour 14" "    15  line 15")
  fi
  for ((r = 0; r < ${#want[@]}; r++)); do
    line=$(e2e_shot_row $((first + r)))
    line=${line:1:$((cols - 2))}
    line="${line%"${line##*[! ]}"}"
    [ "${want[r]}" = - ] && want[r]=""
    [ "$line" = "${want[r]}" ] || e2e_fail "$name: preview row $r: '$line', expected '${want[r]}'"
  done
  # The hits marked, the lines beside them not.
  mark="4 7 0"
  if [ "$rows" = 25 ]; then
    e2e_expect_colours "$first" 9 15 "$mark" "$name: a hit"
  else
    e2e_expect_colours $((first + 2)) 9 15 "$mark" "$name: a hit"
    e2e_expect_colours "$first" 9 14 "$text" "$name: a line beside a hit"
  fi
  e2e_keys Escape
  e2e_expect_status 0 "$name: quarry over PORT"
done

# ---- browse across resizes ------------------------------------------------------
e2e_resize 80 25
e2e_run_line "$E2E_BROWSE" lines.txt
e2e_wait_text 'Line: 1' || e2e_fail "resize: browse showed no page"
e2e_keys PageDown
e2e_wait_text 'Line: 21' || e2e_fail "resize: PgDn did not show line 21"
e2e_resize 132 43
e2e_wait_row 42 "$(printf '%68s%-12s %-45s %3d%%' '' 'Line: 21' lines.txt 29)" ||
  e2e_fail "132x43: the line status, the name and the percentage did not move"
e2e_snap
e2e_expect_text 1 "│ line 21" 0
e2e_expect_text 1 "│" 131
e2e_expect_text 39 "│ line 59 " 0
e2e_expect_text 40 "$(border_row 132 └ ┘)" 0
e2e_expect_colours 1 1 130 "$text" "132x43: page text"
e2e_resize 80 24
e2e_wait_row 23 "$(printf '%68s' '')Line: 21" || e2e_fail "80x24: the line status did not move"
e2e_snap
e2e_expect_text 20 "│ line 40 " 0
e2e_expect_text 21 "$(border_row 80 └ ┘)" 0
e2e_expect_text 22 " ↑  ↓  ←  →  [PgUp]" 0
e2e_keys Down
e2e_wait_text 'Line: 22' || e2e_fail "80x24: Down after the resize"
e2e_keys Escape
e2e_expect_status 0 "resize: browse"

# ---- quarry across resizes ---------------------------------------------------------
e2e_resize 80 25
e2e_run_line "$QUARRY" IDX harbour
e2e_wait_text '40 documents' || e2e_fail "resize: quarry showed no list"
e2e_keys Down Down
e2e_wait_stable
e2e_snap
e2e_expect_colours 6 1 78 "$current" "80x25: third row current"
e2e_resize 132 43
wait_row_start 28 "┌─ Preview ─" || e2e_fail "132x43: the preview did not move"
e2e_snap
e2e_expect_text 1 "│ Words: harbour" 0
e2e_expect_colours 6 1 130 "$current" "132x43: the same row current"
e2e_expect_text 41 " ↑  ↓  [PgUp]" 0
e2e_keys Enter
e2e_wait_text 'Hit 1 of 1' || e2e_fail "132x43: the document did not open"
e2e_resize 80 24
e2e_wait_row 21 "$(border_row 80 └ ┘)" || e2e_fail "80x24: the document view did not follow"
e2e_snap
e2e_expect_text 23 "Line: " 68
e2e_keys Escape
wait_row_start 15 "┌─ Preview ─" ||
  e2e_fail "80x24: the list was not laid out again after the document"
e2e_snap
e2e_expect_text 1 "│ Words: harbour" 0
e2e_expect_colours 6 1 78 "$current" "80x24: the same row current"
e2e_keys Escape
e2e_expect_status 0 "resize: quarry"
e2e_resize 80 25
e2e_finish
