#!/usr/bin/env bash
# browse ended by a signal in a real terminal (tmux, 80x25): Ctrl-\ (SIGQUIT)
# and SIGHUP from outside end curses as SIGINT and SIGTERM do, and browse
# then dies of that signal (status 128 + its number to the shell), leaving
# the terminal as it found it: cooked and echoing, out of the alternate
# screen, the cursor shown. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"

seq 1 100 >"$E2E_TMP/numbers.txt"
e2e_start "$E2E_TMP"

# The terminal's modes as the shell sees them after browse has gone.
expect_terminal_restored() {
  e2e_keys C-l
  e2e_type "m=\$(stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|icrnl|onlcr)' | sort | tr '\n' ' '); echo \"MO\"\"DES: \$m\""
  e2e_keys Enter
  e2e_wait_text 'MODES:' || e2e_fail "$1: the shell did not answer"
  grep -qF 'MODES: echo icanon icrnl onlcr' <(e2e_capture) ||
    e2e_fail "$1: terminal modes after browse: $(e2e_capture | grep 'MODES:' | head -1)"
  [ "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{alternate_on}')" = 0 ] ||
    e2e_fail "$1: still in the alternate screen"
  [ "$(e2e_cursor | cut -d' ' -f1)" = 1 ] || e2e_fail "$1: the cursor is hidden"
}

browse_pid() {
  local shell
  shell=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}')
  pgrep -P "$shell" -x browse | head -1
}

# ---- Ctrl-\ -----------------------------------------------------------------
e2e_type "ulimit -c 0; $E2E_BROWSE numbers.txt; echo EXIT-QUIT=\$?"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "SIGQUIT: the first page did not appear"
e2e_keys 'C-\'
e2e_wait_text 'EXIT-QUIT=' || e2e_fail "SIGQUIT: browse did not end"
grep -qF 'EXIT-QUIT=131' <(e2e_capture) || e2e_fail "SIGQUIT: not ended by the signal"
expect_terminal_restored SIGQUIT

# ---- SIGHUP -----------------------------------------------------------------
e2e_keys C-l
e2e_type "$E2E_BROWSE numbers.txt; echo EXIT-HUP=\$?"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "SIGHUP: the first page did not appear"
pid=$(browse_pid)
[ -n "$pid" ] && kill -HUP "$pid"
e2e_wait_text 'EXIT-HUP=' || e2e_fail "SIGHUP: browse did not end"
grep -qF 'EXIT-HUP=129' <(e2e_capture) || e2e_fail "SIGHUP: not ended by the signal"
expect_terminal_restored SIGHUP

# ---- SIGTERM, as before: curses ended, status 1 ------------------------------
e2e_keys C-l
e2e_type "$E2E_BROWSE numbers.txt; echo EXIT-TERM=\$?"
e2e_keys Enter
e2e_wait_text 'Line: 1' || e2e_fail "SIGTERM: the first page did not appear"
pid=$(browse_pid)
[ -n "$pid" ] && kill -TERM "$pid"
e2e_wait_text 'EXIT-TERM=' || e2e_fail "SIGTERM: browse did not end"
grep -qF "EXIT-TERM=1" <(e2e_capture) || e2e_fail "SIGTERM: status is not 1"
expect_terminal_restored SIGTERM
e2e_finish
