#!/usr/bin/env bash
# quarry in a real terminal cuts the field's words as wordfind cuts its
# arguments: a stray mark after a word (`zlib .`) or a phrase in quotes
# (`"zlib"`, `"free software"`) finds the documents and hits wordfind finds,
# never every word, with wordfind's note in the status row. The build
# folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry
WORDFIND=$E2E_BUILD/wordfind

cd "$E2E_TMP" || exit 1
printf 'zlib compresses data\nfree software for all\n' >zlib.txt
printf 'free beer and software\nzlibs here\n' >other.txt
printf 'the software of note\n' >third.txt
printf 'zlib.txt\nother.txt\nthird.txt\n' >texts.lst
: >noise.wds
"$E2E_BUILD/wordcat" texts.lst none IDX >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
e2e_start "$E2E_TMP"

# The documents and hits wordfind gives for the words "$@": "N documents,
# M hits" as quarry's status row counts them.
wordfind_counts() {
  "$WORDFIND" IDX "$@" 2>/dev/null |
    awk -F '\t' '{ n++; h += $3 } END { printf "%d document%s, %d hit%s", n, n == 1 ? "" : "s", h, h == 1 ? "" : "s" }'
}

# Empties the field (at most 20 characters typed).
clear_field() {
  local i
  for i in $(seq 20); do e2e_keys BSpace; done
  e2e_wait_text 'Type words to look them up' || e2e_fail "the field was not emptied"
}

e2e_type "$QUARRY IDX"
e2e_keys Enter
e2e_wait_text 'Type words to look them up' || e2e_fail "the screen did not appear"

# "field|wordfind's words|note": the field typed with the cursor after it;
# the status row gives wordfind's counts, then the note when there is one.
while IFS='|' read -r field words note; do
  e2e_type "$field"
  # shellcheck disable=SC2086
  want=$(set -f; wordfind_counts $words)
  e2e_wait_text " $want, " || e2e_fail "'$field': the status row does not read '$want' (wordfind)"
  e2e_snap
  row=$(e2e_shot_row 24)
  case "$row" in
    " $want, "*) ;;
    *) e2e_fail "'$field': status row '$row', expected '$want' first" ;;
  esac
  if [ -n "$note" ]; then
    grep -qF "; $note" <<<"$row" || e2e_fail "'$field': no note '$note' in '$row'"
  else
    grep -qF ';' <<<"$row" && e2e_fail "'$field': a note in '$row'"
  fi
  clear_field
done <<'CASES'
zlib .|zlib .|'.' is left out: wordcat takes no word out of it
"zlib"|"zlib"|
"free software"|"free software"|
zli|zli*|
CASES

# The counts themselves: the mark and the quotes add no hit to zlib's one.
[ "$(wordfind_counts zlib .)" = "1 document, 1 hit" ] || e2e_fail "wordfind zlib . gives $(wordfind_counts zlib .)"
# A phrase: only where the words stand together, one hit for the two.
[ "$(wordfind_counts '"free' 'software"')" = "1 document, 1 hit" ] ||
  e2e_fail "wordfind \"free software\" gives $(wordfind_counts '"free' 'software"')"

e2e_type 'zlib .'
e2e_wait_text '1 document, 1 hit' || e2e_fail "zlib . was not looked up again"
e2e_snap
e2e_expect_text 4 "│     1  zlib.txt" 0
[ "$(e2e_shot_row 5 | sed 's/[│ ]//g')" = "" ] || e2e_fail "zlib .: a second document is listed: $(e2e_shot_row 5)"
e2e_expect_text 17 "│     1  zlib compresses data" 0

e2e_keys Escape
e2e_wait_text '$' || e2e_fail "Esc did not end quarry"
e2e_finish
