#!/usr/bin/env bash
# browse and quarry and the terminal's modes, in a real terminal (tmux,
# 80x25): a signal that ends either of them from outside (SIGPIPE, SIGUSR1,
# SIGUSR2, SIGALRM, SIGABRT) gives the terminal back first, cooked and
# echoing, flow control on again, out of the alternate screen with the
# cursor shown, and the program then dies of that signal (status 128 + its
# number); while either runs the terminal is out of flow control, so that
# Ctrl-S does not freeze the screen. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry

cd "$E2E_TMP" || exit 1
seq 1 100 >numbers.txt
printf 'Harbour Log\nboats came in late\n' >harbour.txt
printf 'harbour.txt\n' >texts.lst
: >noise.wds
"$E2E_BUILD/wordcat" texts.lst none IDX >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
e2e_start "$E2E_TMP"
shell=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}')
tty=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_tty}')

# The modes that matter here, as "stty -a" names them, sorted.
modes_of() { tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|ixon)' | sort | tr '\n' ' '; }

# The terminal as the shell sees it after the program has gone ($1 names
# the case).
expect_terminal_restored() {
  e2e_keys C-l
  e2e_type "m=\$(stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|ixon)' | sort | tr '\n' ' '); echo \"MO\"\"DES: \$m\""
  e2e_keys Enter
  e2e_wait_text 'MODES:' || { e2e_fail "$1: the shell did not answer"; return; }
  grep -qF 'MODES: echo icanon ixon' <(e2e_capture) ||
    e2e_fail "$1: terminal modes afterwards: $(e2e_capture | grep 'MODES:' | head -1)"
  [ "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{alternate_on}')" = 0 ] ||
    e2e_fail "$1: still in the alternate screen"
  [ "$(e2e_cursor | cut -d' ' -f1)" = 1 ] || e2e_fail "$1: the cursor is hidden"
}

# ---- signals ------------------------------------------------------------------
# program, the screen it shows, the command line
programs=(
  "browse|Line: 1|ulimit -c 0; $E2E_BROWSE numbers.txt"
  "quarry|1 document|ulimit -c 0; $QUARRY IDX harbour"
)
for entry in "${programs[@]}"; do
  IFS='|' read -r program screen command <<<"$entry"
  for signal in PIPE USR1 USR2 ALRM ABRT; do
    name="$program SIG$signal"
    e2e_run_line "$command"
    e2e_wait_text "$screen" || { e2e_fail "$name: the screen did not appear"; continue; }
    pid=$(pgrep -P "$shell" -x "$program" | head -1)
    [ -n "$pid" ] || { e2e_fail "$name: no process"; continue; }
    kill -"$signal" "$pid"
    e2e_wait_text "RC$E2E_RUNS=" || { e2e_fail "$name: it did not end"; continue; }
    want=$((128 + $(kill -l "$signal")))
    grep -qF "RC$E2E_RUNS=$want" <(e2e_capture) ||
      e2e_fail "$name: $(e2e_capture | grep -o "RC$E2E_RUNS=[0-9]*"), expected RC$E2E_RUNS=$want"
    expect_terminal_restored "$name"
    if ! grep -qF 'MODES: echo icanon ixon' <(e2e_capture); then
      e2e_keys C-j
      e2e_type "stty sane; tput rmcup; tput cnorm"
      e2e_keys C-j
      sleep 0.3
    fi
  done
done

# ---- flow control ---------------------------------------------------------------
# Ctrl-S does not hold the screen: the next key still moves it. The terminal
# is out of flow control while the program runs, and in it again after Esc.
e2e_run_line "$E2E_BROWSE" numbers.txt
e2e_wait_text 'Line: 1' || e2e_fail "flow control: browse did not show its page"
[ "$(stty -a -F "$tty" | modes_of)" = "-echo -icanon -ixon " ] ||
  e2e_fail "flow control: browse runs with modes $(stty -a -F "$tty" | modes_of)"
e2e_keys C-s Down
e2e_wait_text 'Line: 2' || e2e_fail "flow control: Ctrl-S froze browse"
e2e_keys Escape
e2e_wait_text "RC$E2E_RUNS=0" || e2e_fail "flow control: browse did not end on Esc"
expect_terminal_restored "browse after Ctrl-S"

e2e_run_line "$QUARRY" IDX
e2e_wait_text 'Type words' || e2e_fail "flow control: quarry did not show its screen"
[ "$(stty -a -F "$tty" | modes_of)" = "-echo -icanon -ixon " ] ||
  e2e_fail "flow control: quarry runs with modes $(stty -a -F "$tty" | modes_of)"
e2e_keys C-s
e2e_type "harbour"
e2e_wait_text '1 document' || e2e_fail "flow control: Ctrl-S froze quarry"
e2e_keys Escape
e2e_wait_text "RC$E2E_RUNS=0" || e2e_fail "flow control: quarry did not end on Esc"
expect_terminal_restored "quarry after Ctrl-S"
e2e_finish
