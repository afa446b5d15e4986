# Helpers for the browse end-to-end tests: a private tmux server with one
# 80x25 pane running a plain shell (TERM=tmux-256color, UTF-8), keys sent to
# it, the pane polled until it holds what is awaited and has stopped
# changing, and the captured cells (character, foreground, background)
# read back with their colours.
#
# Sourced by tests/e2e/browse_*.sh, which get the build folder as $1.
# Colours are terminal colour numbers 0-15 as the pane shows them; "d" is
# the terminal's default colour.

set -u
export LC_ALL=C.UTF-8
E2E_BUILD=$(cd "$1" && pwd)
E2E_BROWSE=$E2E_BUILD/browse
E2E_TMP=$(mktemp -d)
E2E_SOCKET=browse-e2e-$$-$RANDOM
E2E_STATUS=0
E2E_TIMEOUT=${E2E_TIMEOUT:-20}   # seconds to wait for any awaited screen

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*"
  E2E_STATUS=1
}

# Ends the test: prints the last screen when something failed.
e2e_finish() {
  if [ "$E2E_STATUS" -ne 0 ]; then
    echo "---- last screen ----"
    e2e_capture
  fi
  exit "$E2E_STATUS"
}

# Starts the server with a shell in a pane of exactly 80x25, in folder $1.
e2e_start() {
  command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
  [ -x "$E2E_BROWSE" ] || { echo "no program $E2E_BROWSE"; exit 1; }
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -x 80 -y 25 -s e2e -c "$1" \
    "env -i PATH=/usr/bin:/bin HOME=$E2E_TMP HISTFILE= TERM=tmux-256color LC_ALL=C.UTF-8 \
       PS1='$ ' bash --norc --noprofile -i" || { echo "tmux did not start"; exit 1; }
  tmux -L "$E2E_SOCKET" set-option -g status off >/dev/null
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25 >/dev/null 2>&1
  e2e_wait_text '$' || { echo "the shell did not start"; exit 1; }
}

# Runs the command line "$@" in the pane, its standard error into err.txt;
# it ends by printing RC<n>=<status>, n counting the runs (E2E_RUNS).
E2E_RUNS=0
e2e_run_line() {
  E2E_RUNS=$((E2E_RUNS + 1))
  e2e_keys C-l
  # (the quotes keep the typed line from reading as the answer)
  e2e_type "$* 2>err.txt; echo RC\"\"$E2E_RUNS=\$?"
  e2e_keys Enter
}

# Waits for the end of the last run and checks its status $1 (case $2);
# false when it did not end or ended otherwise.
e2e_expect_status() {
  e2e_wait_text "RC$E2E_RUNS=" || { e2e_fail "$2: the program did not end"; return 1; }
  grep -qF "RC$E2E_RUNS=$1" <(e2e_capture) || {
    e2e_fail "$2: $(e2e_capture | grep -o "RC$E2E_RUNS=[0-9]*"), expected RC$E2E_RUNS=$1"
    return 1
  }
}

# Gives the pane the size $1 columns by $2 rows and waits until its
# terminal has taken it.
e2e_resize() {
  local deadline=$((SECONDS + E2E_TIMEOUT)) tty
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x "$1" -y "$2"
  tty=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_tty}')
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(stty -F "$tty" size 2>/dev/null)" = "$2 $1" ] && return 0
    sleep 0.05
  done
  e2e_fail "the pane did not take the size $1x$2"
}

# Sends tmux key names (Down, PageUp, Escape, Enter, ...) one by one.
e2e_keys() {
  local k
  for k in "$@"; do tmux -L "$E2E_SOCKET" send-keys -t e2e "$k"; done
}

# Types the text $1 literally.
e2e_type() { tmux -L "$E2E_SOCKET" send-keys -t e2e -l "$1"; }

# The pane as text (with -e: with its colour sequences).
e2e_capture() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e "$@"; }

# Row $1 of the pane as text.
e2e_row() { e2e_capture | sed -n "$(($1 + 1))p"; }

# Waits until the pane shows the same thing twice 100 ms apart.
e2e_wait_stable() {
  local deadline=$((SECONDS + E2E_TIMEOUT)) last="" now
  while [ "$SECONDS" -lt "$deadline" ]; do
    now=$(e2e_capture -e)
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.1
  done
  return 1
}

# Waits until the pane holds the text $1 (a fixed string) and is stable.
e2e_wait_text() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if e2e_capture | grep -qF -- "$1"; then
      e2e_wait_stable
      e2e_capture | grep -qF -- "$1" && return 0
    fi
    sleep 0.05
  done
  return 1
}

# Waits until row $1 reads exactly $2 (trailing blanks ignored) and is stable.
e2e_wait_row() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ "$(e2e_row "$1" | sed 's/ *$//')" = "$2" ]; then
      e2e_wait_stable
      [ "$(e2e_row "$1" | sed 's/ *$//')" = "$2" ] && return 0
    fi
    sleep 0.05
  done
  return 1
}

# Saves the pane with its colour sequences in $E2E_TMP/shot.
e2e_shot() { e2e_capture -e -N >"$E2E_TMP/shot"; }

# Parses the last e2e_shot into $E2E_TMP/cells, one line per cell:
# "row col fg bg blink char" (char last, as UTF-8).
e2e_cells() {
  LC_ALL=C awk '
    function reset() { fg = "d"; bg = "d"; blink = 0; bold = 0 }
    function sgr(params,   n, p, i, v) {
      if (params == "") params = "0"
      n = split(params, p, ";")
      for (i = 1; i <= n; i++) {
        v = p[i] + 0
        if (v == 0) reset()
        else if (v == 1) bold = 1
        else if (v == 5) blink = 1
        else if (v == 22) bold = 0
        else if (v == 25) blink = 0
        else if (v >= 30 && v <= 37) fg = v - 30
        else if (v >= 90 && v <= 97) fg = v - 90 + 8
        else if (v == 39) fg = "d"
        else if (v >= 40 && v <= 47) bg = v - 40
        else if (v >= 100 && v <= 107) bg = v - 100 + 8
        else if (v == 49) bg = "d"
        else if ((v == 38 || v == 48) && p[i + 1] == 5) {
          if (v == 38) fg = p[i + 2] + 0; else bg = p[i + 2] + 0
          i += 2
        }
      }
    }
    function flush() { if (ch != "") print row, col, fg, bg, blink, ch; ch = "" }
    BEGIN { reset(); row = 0 }
    {
      line = $0; col = -1; ch = ""; i = 1; len = length(line)
      while (i <= len) {
        c = substr(line, i, 1)
        if (c == "\033" && substr(line, i + 1, 1) == "[") {
          j = i + 2
          while (j <= len && substr(line, j, 1) !~ /[@-~]/) j++
          if (substr(line, j, 1) == "m") { flush(); sgr(substr(line, i + 2, j - i - 2)) }
          i = j + 1
          continue
        }
        if (c >= "\200" && c <= "\277") { ch = ch c; i++; continue }
        flush(); col++; ch = c; i++
      }
      flush(); row++
    }' "$E2E_TMP/shot" >"$E2E_TMP/cells"
}

# Takes a shot and parses it.
e2e_snap() {
  e2e_shot
  e2e_cells
}

# Row $1 of the last shot as text.
e2e_shot_row() { sed -n "$(($1 + 1))p" "$E2E_TMP/shot" | sed 's/\x1b\[[0-9;]*m//g'; }

# The pane's cursor: "visible row col" (visible 1 or 0).
e2e_cursor() {
  tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{cursor_flag} #{cursor_y} #{cursor_x}'
}

# The colours "fg bg blink" of the cell at row $1, column $2 of the last
# e2e_snap; "d d 0" for a cell never drawn.
e2e_colour() {
  awk -v r="$1" -v c="$2" '$1 == r && $2 == c { print $3, $4, $5; found = 1; exit }
    END { if (!found) print "d d 0" }' "$E2E_TMP/cells"
}

# Fails unless every cell of row $1, columns $2..$3 of the last e2e_snap has
# colours "$4" ($5 names what is checked).
e2e_expect_colours() {
  local col got
  for ((col = $2; col <= $3; col++)); do
    got=$(e2e_colour "$1" "$col")
    if [ "$got" != "$4" ]; then
      e2e_fail "row $1 column $col: colours '$got', expected '$4' ($5)"
      return
    fi
  done
}

# Fails unless row $1 of the last e2e_snap reads $2 from column $3
# (characters, not bytes).
e2e_expect_text() {
  local line got
  line=$(e2e_shot_row "$1")
  got=${line:$3:${#2}}
  [ "$got" = "$2" ] || e2e_fail "row $1 column $3: '$got', expected '$2'"
}
