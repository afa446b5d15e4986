#!/usr/bin/env bash
# quarry in a real terminal (tmux, 80x25, tmux-256color): the layout and its
# colours, a query typed and the list that follows it, moving in the list,
# opening a document at its hits and coming back to the same row, Esc giving
# back the shell's screen with status 0; SIGINT, SIGTERM, SIGHUP and SIGQUIT
# give the terminal back as browse does, pasted control bytes are not taken
# and pasted UTF-8 is (one character a cell), a resize redraws the screen, and a terminal
# smaller than 80x24 is refused. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry

cd "$E2E_TMP" || exit 1
printf 'The Harbour Log\nboats came in late\n###\nStorm Warning\nthe harbour wall held\n' >harbour.txt
printf 'harbour and harbour again\n###\nCalm\nnothing here\n' >>harbour.txt
printf 'Orchard Notes\napples and harbour pears\n' >orchard.txt
printf 'harbour.txt\norchard.txt\n' >texts.lst
: >noise.wds
"$E2E_BUILD/wordcat" texts.lst '###' IDX >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
e2e_start "$E2E_TMP"

border="14 4 0"; text="11 4 0"; current="0 7 0"; mark="4 7 0"; legend="7 5 0"

expect_status() {
  e2e_expect_status "$@" || return
  grep -qF 'Words:' <(e2e_capture) && e2e_fail "$2: the search screen is still shown"
}

# The terminal modes as the shell gives them to a command, into file $1.
save_modes() {
  e2e_run_line "stty -g >$1"
  e2e_wait_text "RC$E2E_RUNS=" || e2e_fail "stty did not answer"
}

# ---- start, search, move, end -------------------------------------------------
save_modes stty.before
e2e_run_line "$QUARRY" IDX
e2e_wait_text 'Type words to look them up' || e2e_fail "the screen did not appear"
e2e_snap
e2e_expect_text 1 "│ Words: " 0
e2e_expect_colours 0 0 79 "$border" "query border"
e2e_expect_text 3 "┌─ Documents ─" 0
e2e_expect_text 16 "┌─ Preview ─" 0
e2e_expect_text 23 " ↑  ↓  [PgUp]  [PgDn]  [Enter]=Open  [Tab]=AND/OR  [^O]=Order  [Esc]=End" 0
e2e_expect_colours 24 0 79 "$legend" "status row"

e2e_type "harbour"
e2e_wait_text '3 documents, 5 hits' || e2e_fail "the list did not follow the query"
e2e_snap
e2e_expect_text 4 "│     2  harbour.txt            3  Storm Warning" 0
e2e_expect_colours 4 1 78 "$current" "current row"
e2e_expect_text 5 "│     1  harbour.txt            1  " 0
e2e_expect_colours 5 1 78 "$text" "other rows"
e2e_expect_text 17 "│     5  the harbour wall held" 0
e2e_expect_colours 17 13 19 "$mark" "the hit in the preview"
e2e_expect_text 24 " 3 documents, 5 hits, " 0
e2e_expect_text 24 "AND, relevance order" 59
[ "$(e2e_cursor)" = "1 1 16" ] || e2e_fail "cursor $(e2e_cursor), expected in the field after the word"

e2e_keys Down
e2e_wait_text '1  The Harbour Log' || e2e_fail "Down did not move the preview to document 1"
e2e_snap
e2e_expect_colours 5 1 78 "$current" "current row after Down"

# Enter opens document 1 at its hit, marked; Esc comes back to the same row.
e2e_keys Enter
e2e_wait_text 'Hit 1 of 1' || e2e_fail "Enter did not open the document"
e2e_snap
e2e_expect_text 1 "│ The Harbour Log" 0
e2e_expect_colours 1 6 12 "$mark" "the hit in the document"
e2e_expect_colours 1 2 4 "$text" "text beside the hit"
e2e_expect_text 23 " ↑  ↓  ←  →  [PgUp]  [PgDn]  [HOME]  [END]  [S]=Search  [N]/[P]=Hits  [Esc]=List" 0
e2e_keys Escape
e2e_wait_text 'Words: harbour' || e2e_fail "Esc did not come back to the list"
e2e_snap
e2e_expect_colours 5 1 78 "$current" "current row after coming back"
e2e_keys Tab
e2e_wait_text 'OR, relevance order' || e2e_fail "Tab did not switch to OR"
e2e_keys C-o
e2e_wait_text 'OR, document order' || e2e_fail "Ctrl-O did not switch to document order"
e2e_snap
e2e_expect_text 4 "│     1  harbour.txt" 0

# A resize redraws the screen; the program goes on.
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 100 -y 30
sleep 0.3
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25
e2e_keys Up
e2e_wait_stable
e2e_snap
e2e_expect_text 1 "│ Words: harbour" 0
e2e_expect_text 23 " ↑  ↓  [PgUp]" 0

e2e_keys Escape
expect_status 0 "Esc"
save_modes stty.after
cmp -s stty.before stty.after || e2e_fail "Esc: the terminal modes were not given back"
[ "$(e2e_cursor | cut -d' ' -f1)" = 1 ] || e2e_fail "Esc: the cursor is hidden afterwards"

# q with an empty field ends too.
e2e_run_line "$QUARRY" IDX
e2e_wait_text 'Type words to look them up' || e2e_fail "q: the screen did not appear"
e2e_type "q"
expect_status 0 "q"

# Pasted UTF-8 is taken as characters (h\303\244rbour is looked up as
# harbour), control bytes are not; Ctrl-W takes the accented word whole.
e2e_run_line "$QUARRY" IDX
e2e_wait_text 'Type words to look them up' || e2e_fail "paste: the screen did not appear"
e2e_type "$(printf 'h\303\244r\002bour')"
e2e_wait_text '3 documents, 5 hits' || e2e_fail "paste: the list did not follow"
e2e_snap
e2e_expect_text 1 "│ Words: härbour " 0
e2e_keys C-w
e2e_wait_text 'Type words to look them up' || e2e_fail "paste: Ctrl-W left part of the word"
e2e_type "$(printf 'z\303\274rich')"
e2e_wait_text 'zürich' || e2e_fail "paste: zürich was not shown"
e2e_snap
e2e_expect_text 1 "│ Words: zürich  " 0
e2e_keys Escape
expect_status 0 "paste"

# ---- signals --------------------------------------------------------------
# Each signal is sent to browse and to quarry: both give the terminal back.
shell=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}')
# Sends signal $1 to the program $2 (started by the last e2e_run_line, showing
# $3); "restored" or "raw" into $4: how the terminal came back.
signal_run() {
  local pid
  e2e_wait_text "$3" || { e2e_fail "$1 $2: the screen did not appear"; return; }
  pid=$(pgrep -P "$shell" -x "$2")
  [ -n "$pid" ] || { e2e_fail "$1 $2: no process"; return; }
  kill -"$1" "$pid"
  e2e_wait_text "RC$E2E_RUNS=" || { e2e_fail "$1 $2: it did not end"; return; }
  # A terminal left raw needs its modes back before the next command.
  save_modes stty.after
  if cmp -s stty.before stty.after && ! grep -qF "$3" <(e2e_capture); then
    echo restored >"$4"
  else
    echo raw >"$4"
    e2e_keys C-j
    e2e_type "stty sane; tput rmcup; tput cnorm"
    e2e_keys C-j
    sleep 0.3
  fi
}
for signal in INT TERM HUP QUIT; do
  e2e_run_line "$E2E_BROWSE" harbour.txt
  signal_run "$signal" browse 'Line: 1' browse.way
  e2e_run_line "$QUARRY" IDX harbour
  signal_run "$signal" quarry '3 documents' quarry.way
  [ "$(cat browse.way)" = restored ] && [ "$(cat quarry.way)" != restored ] &&
    e2e_fail "$signal: browse gives the terminal back, quarry does not"
  [ "$(cat quarry.way)" != restored ] && e2e_fail "$signal: quarry did not give the terminal back"
done

# ---- a terminal too small -----------------------------------------------------
tty=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_tty}')
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 60 -y 20
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$SECONDS" -lt "$deadline" ] && [ "$(stty -F "$tty" size 2>/dev/null)" != "20 60" ]; do sleep 0.05; done
e2e_run_line "$QUARRY" IDX
expect_status 1 "60x20"
[ "$(cat err.txt)" = "quarry: the terminal is 60 columns by 20 rows; it needs at least 80 by 24" ] ||
  e2e_fail "60x20: message '$(cat err.txt)'"
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25
e2e_finish
