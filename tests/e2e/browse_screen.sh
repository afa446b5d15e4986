#!/usr/bin/env bash
# browse in a real terminal (tmux, 80x25, tmux-256color): the layout and its
# colours, a paging sequence, a timed note, and Esc giving back the shell's
# screen, its cursor and exit status 0. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"

file=$E2E_TMP/hundred.txt
for i in $(seq 1 100); do printf 'line %d of the hundred\r\n' "$i"; done >"$file"
e2e_start "$E2E_TMP"

# Colours as the pane shows them (foreground background blink).
border="14 4 0"; text="11 4 0"; legend="7 5 0"; key="14 5 0"; label="4 5 0"

e2e_type "echo BEFORE-BROWSE; $E2E_BROWSE hundred.txt; echo EXIT=\$?"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "the first page did not appear"
e2e_snap
e2e_expect_text 0 "┌$(printf '─%.0s' $(seq 1 78))┐" 0
e2e_expect_colours 0 0 79 "$border" "top border"
e2e_expect_text 1 "│ line 1 of the hundred" 0
e2e_expect_text 1 "│" 79
e2e_expect_colours 1 1 78 "$text" "page text"
e2e_expect_text 21 "│ line 21 of the hundred" 0
e2e_expect_text 22 "└$(printf '─%.0s' $(seq 1 78))┘" 0
e2e_expect_text 23 " ↑  ↓  ←  →  [PgUp]  [PgDn]  [HOME]=TOP  [END]=BOTTOM  [S]=Search  [N]=Next Hit" 0
e2e_expect_colours 23 1 1 "$key" "up arrow label"
e2e_expect_colours 23 14 17 "$label" "PgUp label text"
e2e_expect_colours 23 29 34 "$key" "[HOME] key part"
e2e_expect_colours 23 35 38 "$label" "=TOP label part"
e2e_expect_colours 23 2 3 "$legend" "between labels"
e2e_expect_text 24 "Line: 1    " 68
e2e_expect_colours 24 0 79 "$legend" "status row"
[ "$(e2e_cursor | cut -d' ' -f1)" = 0 ] || e2e_fail "the cursor shows while browsing"

# Paging: PgDn, Down, End, PgUp, Home.
e2e_keys PageDown
e2e_wait_text 'Line: 21' || e2e_fail "PgDn did not show line 21 on top"
e2e_snap
e2e_expect_text 1 "│ line 21 of the hundred" 0
e2e_expect_text 21 "│ line 41 of the hundred" 0
e2e_keys Down
e2e_wait_text 'Line: 22' || e2e_fail "Down did not move to line 22"
e2e_snap
e2e_expect_text 21 "│ line 42 of the hundred" 0
e2e_keys End
e2e_wait_text 'Line: 80' || e2e_fail "End did not show lines 80-100"
e2e_snap
e2e_expect_text 21 "│ line 100 of the hundred" 0
e2e_keys PageUp
e2e_wait_text 'Line: 60' || e2e_fail "PgUp did not show lines 60-80"
e2e_keys Home
e2e_wait_row 24 "$(printf '%68s' '')Line: 1" || e2e_fail "Home did not go back to line 1"

# A timed note lasts a quarter of a second: keep pressing Up on the first
# page (each press while a note is up waits its turn and shows it again)
# until a capture catches "Top of File".
(for _ in $(seq 1 100); do e2e_keys Up; sleep 0.1; done) &
pressing=$!
caught=0
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$SECONDS" -lt "$deadline" ]; do
  e2e_shot
  if e2e_shot_row 24 | grep -qF 'Top of File'; then caught=1; break; fi
  sleep 0.02
done
kill "$pressing" 2>/dev/null
wait "$pressing" 2>/dev/null
if [ "$caught" = 1 ]; then
  e2e_cells
  e2e_expect_text 24 "Top of File" 35
  e2e_expect_colours 24 35 45 "14 5 0" "note text"
  e2e_expect_colours 24 20 34 "7 4 0" "note strip left"
  e2e_expect_colours 24 46 63 "7 4 0" "note strip right"
  e2e_expect_colours 24 64 67 "$legend" "beside the note"
else
  e2e_fail "no timed note \"Top of File\" was seen"
fi
# The note goes and the row is as before.
e2e_wait_row 24 "$(printf '%68s' '')Line: 1" || e2e_fail "row 24 did not come back after the note"

# Esc: the shell's screen and cursor come back, exit status 0.
e2e_keys Escape
e2e_wait_text 'EXIT=' || e2e_fail "browse did not end on Esc"
e2e_snap
grep -qF 'EXIT=0' "$E2E_TMP/shot" || e2e_fail "exit status: $(grep -o 'EXIT=[0-9]*' "$E2E_TMP/shot")"
grep -qF 'BEFORE-BROWSE' "$E2E_TMP/shot" || e2e_fail "the shell's screen did not come back"
grep -qF 'PgUp' "$E2E_TMP/shot" && e2e_fail "the browser's screen is still shown"
read -r visible row _ < <(e2e_cursor)
[ "$visible" = 1 ] || e2e_fail "the cursor is hidden after Esc"
[ "$(e2e_row "$row" | sed 's/ *$//')" = '$' ] || e2e_fail "the cursor is not on the shell's prompt"
e2e_finish
