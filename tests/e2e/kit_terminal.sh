#!/bin/bash
# Drives kitdemo on the real terminal backend inside tmux (TERM=tmux-256color,
# 80x25, UTF-8) and checks the characters and colours of its screen as tmux
# captured them, after a resize to 50x15 and back: the double-bordered box
# with its text and shadow, a single border with its title, the arrow glyphs,
# a blinking cell and the key codes of the keys sent. Then Esc must end it with status 0 and give the shell's
# screen back; a terminal of 60x20 and a standard output that is not a
# terminal must both be refused with a message and status 1.
#
# Usage: kit_terminal.sh BUILD_DIR
set -u

build=${1:?usage: kit_terminal.sh BUILD_DIR}
demo=$build/kitdemo
work=$(mktemp -d)
sock=$work/tmux.sock
failures=0

tmx() { tmux -S "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
die() {
  echo "kit_terminal: $*" >&2
  exit 1
}
check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "kit_terminal: $1: expected '$2', got '$3'" >&2
    failures=$((failures + 1))
  fi
}

command -v tmux >/dev/null 2>&1 || die "tmux is not installed; this test needs it (apt-get install tmux)"
command -v perl >/dev/null 2>&1 || die "perl is not installed; this test needs it to read the capture"
[ -x "$demo" ] || die "$demo is missing: build the kitdemo target first"
infocmp tmux-256color >/dev/null 2>&1 || die "the terminfo entry tmux-256color is missing (ncurses-term)"

unset TMUX
export LC_ALL=C.UTF-8
cat >"$work/tmux.conf" <<'EOF'
set -g status off
set -g default-terminal tmux-256color
set -g escape-time 0
EOF
# The pane runs a shell line, then the demo, records its status and waits.
cat >"$work/run.sh" <<'EOF'
printf 'shell line before\n'
"$1" 2>"$2/stderr"
echo "rc=$?" >"$2/rc"
read -r _
EOF

# Polls the pane until it shows TEXT (up to about ten seconds).
wait_for() {
  for _ in $(seq 100); do
    tmx capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}
wait_for_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

tmx new-session -d -x 80 -y 25 -s kit "bash '$work/run.sh' '$demo' '$work'" ||
  die "tmux could not start a session"
wait_for kit "Terminal backend" || {
  tmx capture-pane -p -t kit >&2
  die "the demonstration did not draw its box"
}
# A resize to less than 80x25 and back must not end it; the grid is redrawn.
tmx resize-window -t kit -x 50 -y 15
sleep 0.3
tmx resize-window -t kit -x 80 -y 25
sleep 0.3
tmx send-keys -t kit s S Enter Up F1 BSpace Tab
wait_for kit "Keys: 1F73 1F53 1C0D 4800 3B00 0E08 0F09" ||
  echo "kit_terminal: the key codes did not show" >&2
tmx capture-pane -p -e -N -t kit >"$work/screen.ans"

# Reads the capture into cells and checks them; prints one line per fault.
perl - "$work/screen.ans" >"$work/faults" 2>&1 <<'EOF'
use strict;
use warnings;
use utf8;
binmode STDOUT, ':utf8';

open my $in, '<:utf8', $ARGV[0] or die "cannot read the capture\n";
my ($fg, $bg, $blink) = ('d', 'd', 0);
my @cells;    # [row][col] = [char, fg, bg, blink]
my $row = 0;
while (my $line = <$in>) {
  chomp $line;
  my $col = 0;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) {
      my @p = split /;/, ($1 eq '' ? '0' : $1);
      while (@p) {
        my $n = shift @p;
        if ($n == 0) { ($fg, $bg, $blink) = ('d', 'd', 0) }
        elsif ($n == 5) { $blink = 1 }
        elsif ($n == 25) { $blink = 0 }
        elsif ($n >= 30 && $n <= 37) { $fg = $n - 30 }
        elsif ($n >= 40 && $n <= 47) { $bg = $n - 40 }
        elsif ($n >= 90 && $n <= 97) { $fg = $n - 90 + 8 }
        elsif ($n >= 100 && $n <= 107) { $bg = $n - 100 + 8 }
        elsif ($n == 39) { $fg = 'd' }
        elsif ($n == 49) { $bg = 'd' }
        elsif (($n == 38 || $n == 48) && @p >= 2 && $p[0] == 5) {
          shift @p;
          my $c = shift @p;
          if ($n == 38) { $fg = $c } else { $bg = $c }
        }
      }
    } elsif ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) {
    } else {
      my $ch = substr($line, 0, 1, '');
      $cells[$row][$col++] = [$ch, $fg, $bg, $blink];
    }
  }
  $row++;
}

my $faults = 0;
sub expect {
  my ($r, $c, $ch, $efg, $ebg, $eblink) = @_;
  my $cell = $cells[$r][$c];
  my $got = defined $cell ? join(' ', $cell->[0], $cell->[1], $cell->[2], $cell->[3]) : 'nothing';
  my $want = join(' ', $ch, $efg, $ebg, $eblink // 0);
  if ($got ne $want) {
    print "row $r column $c: expected '$want', got '$got'\n";
    $faults++;
  }
}
sub expect_text {
  my ($r, $c, $text, $efg, $ebg) = @_;
  expect($r, $c + $_, substr($text, $_, 1), $efg, $ebg) for 0 .. length($text) - 1;
}
sub pattern { my ($c) = @_; return $c % 2 ? '.' : ':' }

# Terminal colours: magenta 5, cyan 6, blue 4, light grey 7, black 0,
# bright yellow 11, bright cyan 14, bright white 15, red 1.
# The box: rows 9-13, columns 32-51, border magenta on cyan.
expect(9, 32, '╔', 5, 6);
expect(9, 51, '╗', 5, 6);
expect(13, 32, '╚', 5, 6);
expect(13, 51, '╝', 5, 6);
expect_text(9, 33, '═' x 18, 5, 6);
expect_text(13, 33, '═' x 18, 5, 6);
for my $r (10 .. 12) { expect($r, 32, '║', 5, 6); expect($r, 51, '║', 5, 6) }
# Its inside, blue on cyan, the text on row 11 from column 33.
expect_text(10, 33, ' ' x 18, 4, 6);
expect_text(11, 33, 'Terminal backend  ', 4, 6);
expect_text(12, 33, ' ' x 18, 4, 6);
# The shadow: light grey on black over the pattern's characters.
for my $r (10 .. 14) { expect($r, $_, pattern($_), 7, 0) for 52, 53 }
expect(14, $_, pattern($_), 7, 0) for 34 .. 53;
# Around it the pattern in yellow on blue.
expect(14, 33, pattern(33), 11, 4);
expect(9, 52, pattern(52), 11, 4);
expect(10, 54, pattern(54), 11, 4);
expect(0, 0, ':', 11, 4);
expect(23, 79, '.', 11, 4);
# The single border with its title, and the arrows in white on blue.
expect(2, 2, '┌', 14, 4);
expect_text(2, 3, '─Arrows─', 14, 4);
expect(2, 30, '┐', 14, 4);
expect(6, 2, '└', 14, 4);
expect(6, 30, '┘', 14, 4);
expect(4, 2, '│', 14, 4);
expect_text(3, 3, 'up ↑ down ↓ right → left ←', 15, 4);
# A blinking cell: yellow on red.
expect(5, 3, 'b', 11, 1, 1);
# The key codes of s S Enter Up F1 Backspace Tab, black on light grey.
expect_text(24, 0, 'Keys: 1F73 1F53 1C0D 4800 3B00 0E08 0F09', 0, 7);
expect(24, 79, ' ', 0, 7);
exit($faults ? 1 : 0);
EOF
if [ $? -ne 0 ]; then
  cat "$work/faults" >&2
  failures=$((failures + 1))
fi

# Esc ends the demonstration at once and gives the shell's screen back.
tmx send-keys -t kit Escape
wait_for_file "$work/rc" || die "the demonstration did not end on Esc"
check "exit status after Esc" "rc=0" "$(cat "$work/rc")"
wait_for kit "shell line before" || echo "kit_terminal: the screen was not given back" >&2
check "first row after the end" "shell line before" "$(tmx capture-pane -p -t kit | head -1)"
check "no message on standard error" "" "$(cat "$work/stderr")"
tmx kill-session -t kit

# A terminal smaller than 80x24 is refused before anything is drawn.
rm -f "$work/rc"
tmx new-session -d -x 60 -y 20 -s small "bash '$work/run.sh' '$demo' '$work'"
wait_for_file "$work/rc" || die "the demonstration did not end in a small terminal"
check "exit status in 60x20" "rc=1" "$(cat "$work/rc")"
grep -q "needs at least 80 by 24" "$work/stderr" ||
  check "message in 60x20" "...needs at least 80 by 24" "$(cat "$work/stderr")"
check "screen in 60x20" "shell line before" "$(tmx capture-pane -p -t small | head -1)"
tmx kill-session -t small

# Standard output that is not a terminal.
"$demo" >"$work/out" 2>"$work/err" </dev/null
check "exit status without a terminal" "1" "$?"
check "output without a terminal" "" "$(cat "$work/out")"
grep -q "must be a terminal" "$work/err" ||
  check "message without a terminal" "...must be a terminal" "$(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "kit_terminal: $failures check(s) failed" >&2
  exit 1
fi
echo "kit_terminal: all checks passed"
