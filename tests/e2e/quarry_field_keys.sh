#!/usr/bin/env bash
# quarry's keys beside the look-up in a real terminal (tmux, 80x25): the
# control keys of the field as the terminal sends them (Ctrl-W, Ctrl-U,
# Ctrl-A, Ctrl-E), the box of keys (? and F1 in the list, F1 and h in a
# document) and the screen under it given back, the list's paths from the
# folder of the index's list shortened with "…", and the file and line on
# the preview's and the document's borders. The build folder is $1.
source "$(dirname "$0")/browse_tmux.bash"
QUARRY=$E2E_BUILD/quarry

cd "$E2E_TMP" || exit 1
mkdir -p docs/python3-setuptools-and-more docs/zlib
printf 'Copyright\nthe harbour rights\n' >docs/python3-setuptools-and-more/copyright
printf 'Copyright\nmore lines\nthe harbour too\n' >docs/zlib/copyright
printf '%s\n' "$E2E_TMP/docs/python3-setuptools-and-more/copyright" "$E2E_TMP/docs/zlib/copyright" >texts.lst
: >noise.wds
"$E2E_BUILD/wordcat" texts.lst none DOC >/dev/null 2>&1 || { echo "wordcat failed"; exit 1; }
e2e_start "$E2E_TMP"

e2e_keys C-l
e2e_type "$QUARRY DOC harbour wall; echo \"E\"\"ND=\$?\""
e2e_keys Enter
e2e_wait_text 'Words: harbour wall' || e2e_fail "the screen did not appear"

# By case: the keys, then what the field holds.
cases=(
  "Ctrl-W|C-w|harbour"
  "Ctrl-U|C-u|"
  "Ctrl-A then a letter|C-a x|xharbour wall"
  "Ctrl-E then a letter|C-a C-e y|harbour wally"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name keys want <<<"$entry"
  e2e_keys C-u
  e2e_type "harbour wall"
  e2e_wait_row 1 "│ Words: harbour wall                                                          │" ||
    e2e_fail "$name: the field was not set"
  # shellcheck disable=SC2086
  for k in $keys; do
    case $k in C-*) e2e_keys "$k" ;; *) e2e_type "$k" ;; esac
  done
  e2e_wait_text "Words: $want " || e2e_fail "$name: the field is not '$want'"
  grep -qF 'END=' <(e2e_capture) && { e2e_fail "$name: quarry ended"; break; }
done

e2e_keys C-u
e2e_type "harbour"
e2e_wait_text '2 documents, 2 hits' || e2e_fail "the list did not follow"
e2e_keys C-o
e2e_wait_text 'document order' || e2e_fail "Ctrl-O did not switch the order"
e2e_snap
e2e_expect_text 4 "│     1  …nd-more/copyright     1  Copyright" 0
e2e_expect_text 5 "│     2  zlib/copyright         1  Copyright" 0
e2e_expect_text 3 " [?]=Keys  [F4]=Edit ─┐" 57
e2e_expect_text 16 "─── python3-setuptools-and-more/copyright, line 2 ─┐" 28
list=$(e2e_capture)

for key in '?' F1; do
  if [ "$key" = '?' ]; then e2e_type '?'; else e2e_keys F1; fi
  e2e_wait_text 'Keys in the list' || e2e_fail "$key did not show the keys"
  grep -qF 'Ctrl-W             remove the word before the cursor' <(e2e_capture) ||
    e2e_fail "$key: the box does not name Ctrl-W"
  e2e_keys Escape
  e2e_wait_stable
  [ "$(e2e_capture)" = "$list" ] || e2e_fail "$key: the list did not come back as it was"
done

e2e_keys Down Enter
e2e_wait_text '[Esc]=List' || e2e_fail "Enter did not open the document"
e2e_wait_text "$E2E_TMP/docs/zlib/copyright, line 3 " ||
  e2e_fail "the document's border does not name the file and line"
page=$(e2e_capture)
for key in F1 h; do
  if [ "$key" = h ]; then e2e_type h; else e2e_keys F1; fi
  e2e_wait_text 'Keys in a document' || e2e_fail "$key did not show the keys in the document"
  e2e_keys Escape
  e2e_wait_stable
  [ "$(e2e_capture)" = "$page" ] || e2e_fail "$key: the document did not come back as it was"
done
e2e_keys Escape
e2e_wait_text 'Words: harbour' || e2e_fail "Esc did not come back to the list"
e2e_keys Escape
e2e_wait_text 'END=0' || e2e_fail "quarry did not end with status 0"
e2e_finish
